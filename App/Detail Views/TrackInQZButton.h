#pragma once

#include <QPushButton>

namespace quorza {

class UIImageViewAligned;

// The button that hands the flight over to the companion app: a rounded button with the app's
// mark at its right end.
class TrackInQZButton : public QPushButton {
    Q_OBJECT
public:
    explicit TrackInQZButton(QWidget *parent = nullptr);

    UIImageViewAligned *trackingImageView() const { return trackingImageView_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    UIImageViewAligned *trackingImageView_;
};

} // namespace quorza
