#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QAbstractAnimation;

namespace quorza {

// One row of the menu: an icon, a title and a thin separator under it (and over it when asked),
// with a flat button over the whole row. The rows come in and go out with a short animation: the
// icon grows from a fifth of its size and the text slides in from the left, both fading in.
class MenuButton : public QWidget {
    Q_OBJECT
    // 0: gone (small icon, text 50 points to the left, transparent); 1: in place.
    Q_PROPERTY(double presence READ presence WRITE setPresence)

public:
    static constexpr int ROW_HEIGHT = 56;
    static constexpr int ICON_MARGIN = 20;
    static constexpr int ICON_SIZE = 20;
    static constexpr int ANIMATION_DURATION_MS = 500;
    static const QColor SEPARATOR_COLOR;

    MenuButton(const QString &title, const QString &imageName, bool showTopSeparator,
               QWidget *parent = nullptr);

    QPushButton *button() const { return button_; }
    QLabel *imageView() const { return imageView_; }
    QLabel *label() const { return label_; }
    // None without a top separator.
    QWidget *topSeparator() const { return topSeparator_; }
    QWidget *bottomSeparator() const { return bottomSeparator_; }

    // Animates in (presenting) or out after `delayMs`.
    void animate(bool presenting, int delayMs);
    double presence() const { return presence_; }
    void setPresence(double presence);

    QSize sizeHint() const override { return {100, ROW_HEIGHT}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutSubviews();

    QPushButton *button_;
    QLabel *imageView_;
    QLabel *label_;
    QWidget *topSeparator_ = nullptr;
    QWidget *bottomSeparator_;
    double presence_ = 1;
    QPointer<QAbstractAnimation> animation_;
};

} // namespace quorza
