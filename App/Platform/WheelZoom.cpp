#include "Platform/WheelZoom.h"

#include "Platform/Gestures/PinchGestureRecognizer.h"

#include <cmath>

namespace quorza {

void WheelZoom::scroll(qz::PinchGestureRecognizer &pinch, double notches, const qz::Vector2 &location,
                       double timestamp) {
    // The burst's pinch may have been cancelled meanwhile (gestures switched off, say).
    inBurst_ = inBurst_ && pinch.isDirect();
    if (!inBurst_) {
        if (pinch.isDirect())
            return; // a trackpad pinch is under way
        scale_ = 1;
        pinch.beginDirectGesture(location, timestamp);
        inBurst_ = pinch.isDirect(); // not while fingers are down
        if (!inBurst_)
            return;
    }
    scale_ *= std::pow(ZOOM_PER_NOTCH, notches);
    pinch.updateDirect(scale_, location, timestamp);
}

void WheelZoom::endBurst(qz::PinchGestureRecognizer &pinch, double timestamp) {
    if (inBurst_ && pinch.isDirect())
        pinch.cancelDirectGesture(timestamp);
    inBurst_ = false;
}

} // namespace quorza
