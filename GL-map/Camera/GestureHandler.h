#pragma once

#include "Math/Vector2.h"
#include "Math/Vector3.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qz {

class GestureRecognizer;
class Map;
class MapCamera;

// Turns one recogniser's callbacks into camera changes. The map view creates one handler per gesture,
// calls handle() from the recogniser's action while gestures are enabled, and hands every handler the
// same set of handlers by name ("pan", "pinch", "rotation", "pitch") so they can work together.
class GestureHandler {
public:
    // Held weakly: the view owns the handlers, and they all hold the same set.
    using Gestures = std::map<std::string, std::weak_ptr<GestureHandler>>;

    GestureHandler(Map &map, std::shared_ptr<GestureRecognizer> recognizer);
    virtual ~GestureHandler() = default;
    GestureHandler(const GestureHandler &) = delete;
    GestureHandler &operator=(const GestureHandler &) = delete;

    Map &map() const { return map_; }
    const std::shared_ptr<GestureRecognizer> &recognizer() const { return recognizer_; }
    const Gestures &gestures() const { return gestures_; }
    void setGestures(Gestures gestures) { gestures_ = std::move(gestures); }

    virtual void handle() {}
    // Called instead of handle() when the gesture ends or is cancelled while gestures are disabled:
    // lets go of what the gesture holds (other recognisers it switched off) without moving the camera.
    virtual void abandon() {}

protected:
    MapCamera &camera() const;
    // The globe point under a location in the view (points, origin top-left), with the camera's
    // current matrices.
    std::optional<Vector3> globePointAt(const Vector2 &location) const;
    // The recogniser's event time, so that speeds follow the events rather than when they are handled.
    double now() const;
    std::shared_ptr<GestureHandler> gesture(const std::string &name) const;
    // Turns another handler's recogniser on or off, when that handler exists.
    void setGestureEnabled(const std::string &name, bool enabled) const;

private:
    Map &map_;
    std::shared_ptr<GestureRecognizer> recognizer_;
    Gestures gestures_;
};

} // namespace qz
