/*
 * Gives gesture handlers shared access to the camera, event time and one another. Other handlers
 * are looked up by name at each use, so one that is missing or already destroyed is simply
 * skipped.
 */
#include "Camera/GestureHandler.h"

#include "Camera/MapCamera.h"
#include "Map.h"
#include "Platform/Gestures/GestureRecognizer.h"

namespace qz {

GestureHandler::GestureHandler(Map &map, std::shared_ptr<GestureRecognizer> recognizer)
    : map_(map), recognizer_(std::move(recognizer)) {}

MapCamera &GestureHandler::camera() const {
    return map_.camera();
}

std::optional<Vector3> GestureHandler::globePointAt(const Vector2 &location) const {
    const MapCamera &camera = this->camera();
    // The camera takes a fraction of the viewport: x = 300 in a view 400 wide becomes 0.75.
    return camera.cartesianAtViewportPoint(location / camera.frustum().viewportSize());
}

double GestureHandler::now() const {
    return recognizer_->timestamp();
}

std::shared_ptr<GestureHandler> GestureHandler::gesture(const std::string &name) const {
    const auto found = gestures_.find(name);
    return found == gestures_.end() ? nullptr : found->second.lock();
}

void GestureHandler::setGestureEnabled(const std::string &name, bool enabled) const {
    if (const std::shared_ptr<GestureHandler> handler = gesture(name))
        handler->recognizer()->setEnabled(enabled);
}

} // namespace qz
