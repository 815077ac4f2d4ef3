/*
 * Builds a styled push button with an image child at its right end, which resizeEvent places again
 * whenever the button's size changes.
 */
#include "Detail Views/TrackInQZButton.h"

#include "Controls/UIImageViewAligned.h"
#include "Detail Views/DetailViewImages.h"

namespace quorza {

namespace {
constexpr int MARK_SIZE = 25;
// The mark's left edge from the button's right edge.
constexpr int MARK_INSET = 30;
} // namespace

TrackInQZButton::TrackInQZButton(QWidget *parent)
    : QPushButton(parent), trackingImageView_(new UIImageViewAligned(this)) {
    trackingImageView_->setImage(DetailViewImages::trackingLogo());
    // Without this the image would take the clicks that land on it, and the button would miss
    // them.
    trackingImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    trackingImageView_->resize(MARK_SIZE, MARK_SIZE);
    setCursor(Qt::PointingHandCursor);
    // Room on the right for the mark.
    setStyleSheet(QStringLiteral("QPushButton { border-radius: 10px; padding: 5px 40px 5px 5px; color: white;"
                                 " background: rgb(72, 139, 244); font-weight: 600; }"
                                 "QPushButton:hover { background: rgb(95, 156, 248); }"
                                 "QPushButton:pressed { background: rgb(52, 112, 210); }"));
}

void TrackInQZButton::resizeEvent(QResizeEvent *event) {
    QPushButton::resizeEvent(event);
    // In a 200 by 45 button the mark sits at x 170, y 10, leaving 5 pixels free on its right.
    trackingImageView_->move(width() - MARK_INSET, (height() - MARK_SIZE) / 2);
}

} // namespace quorza
