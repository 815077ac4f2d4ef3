#pragma once

#include <QWidget>

namespace quorza {

// The AR selection screen's background: it takes no mouse or wheel input of its own, so the map
// below keeps panning and zooming wherever the screen has no control.
class ARSelectionBackingView : public QWidget {
    Q_OBJECT
public:
    explicit ARSelectionBackingView(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};

} // namespace quorza
