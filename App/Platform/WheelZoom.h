#pragma once

#include "Math/Vector2.h"

namespace qz {
class PinchGestureRecognizer;
}

namespace quorza {

// Turns wheel notches into the map's pinch: a burst of notches is one direct pinch about the
// pointer, each notch zooming by a fixed factor. The notches are the whole zoom: the burst ends
// without the momentum that lifting two fingers leaves, which would multiply what was applied.
class WheelZoom {
public:
    // A wheel burst ends after this long without notches (milliseconds).
    static constexpr int BURST_GAP_MS = 150;
    // One wheel notch zooms by this factor.
    static constexpr double ZOOM_PER_NOTCH = 1.25;

    // Begins a burst unless one is under way; does nothing while fingers or a trackpad hold the pinch.
    void scroll(qz::PinchGestureRecognizer &pinch, double notches, const qz::Vector2 &location,
                double timestamp);
    // Ends the burst, if the pinch is still this burst's (a trackpad pinch may have taken over).
    void endBurst(qz::PinchGestureRecognizer &pinch, double timestamp);

private:
    double scale_ = 1;
    bool inBurst_ = false;
};

} // namespace quorza
