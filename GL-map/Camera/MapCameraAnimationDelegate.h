#pragma once

namespace qz {

class MapCameraAnimation;

// For hosts that want to hear when a camera animation has run its course; the engine itself does not
// call it.
class MapCameraAnimationDelegate {
public:
    virtual ~MapCameraAnimationDelegate() = default;

    virtual void animationDidFinish(MapCameraAnimation &animation) = 0;
};

} // namespace qz
