#pragma once

#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

namespace quorza {

class DetailViewController;

// The rounded panel at the bottom of the map that shows the selected object's details. It lays
// itself out over its parent (centred, at most PANEL_WIDTH wide, MARGIN above the bottom), slides
// in and out, and hosts one content at a time.
class DetailContainerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int PANEL_WIDTH = 440;
    static constexpr int MARGIN = 20;
    static constexpr int CORNER_RADIUS = 10;
    static constexpr int ANIMATION_MS = 350;

    explicit DetailContainerView(QWidget *parent);

    bool isShown() const { return shown_; }
    // Slides the panel in or out; nothing when it already is (or is going) where asked.
    void setShown(bool shown);
    // Replaces the content (the old one is deleted); null leaves the panel empty.
    void setContent(DetailViewController *content);
    DetailViewController *containingVC() const { return containingVC_; }

    // Where the panel rests when shown and when hidden, in the parent.
    QRect shownGeometry() const;
    QRect hiddenGeometry() const;

signals:
    // The slide in or out has finished.
    void shownChanged(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    bool shown_ = false;
    QPointer<DetailViewController> containingVC_;
    QPropertyAnimation *animation_;
};

} // namespace quorza
