#pragma once

#include <memory>

namespace qz {

class MapCamera;
class Marker;
class QZMapView;

// How the engine reports selection and camera events to its host.
class QZMapDelegate {
public:
    virtual ~QZMapDelegate() = default;

    // The host window that platform UI of the engine's components is shown over, if any.
    virtual void *presentingViewController(QZMapView *forMapView) { return nullptr; }
    virtual void willSelectMarker(const std::shared_ptr<Marker> &marker) {}
    virtual void didSelectMarker(const std::shared_ptr<Marker> &marker) {}
    // Called at the start of every camera matrix rebuild: set the camera's view and model matrices here.
    virtual void willUpdateCamera(MapCamera &camera) {}
    virtual void willRenderCamera(MapCamera &camera) {}
    virtual void mapViewDidLoad() {}
};

} // namespace qz
