#pragma once

#include <memory>
#include <optional>
#include <string>

namespace qz {

class Marker;

// The host's side of augmented reality: told on the main thread when the table map is placed, an
// aircraft is tapped and the session starts scanning again.
class ARManagerDelegate {
public:
    virtual ~ARManagerDelegate() = default;
    // The table map has just been anchored.
    virtual void didPlaceMap() = 0;
    // A tap selected this aircraft, or none.
    virtual void didSelectMarker(const std::shared_ptr<Marker> &marker) = 0;
    // The anchors were removed; the user must find a surface again.
    virtual void didResetSession() = 0;
    // One line on the camera's state ("Point the camera at the printed marker", "No camera ..."),
    // or none when tracking is normal.
    virtual void sessionStatusDidChange(const std::optional<std::string> &status) {}
};

} // namespace qz
