#include "Platform/MapSnapshotter.h"

#include "Map.h"
#include "MapRenderer.h"
#include "Platform/Dispatch/HeadlessRunLoop.h"
#include "Platform/GPU/GPUContext.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPUDrawable.h"
#include "Platform/GPU/GPUView.h"

namespace qz {

std::unique_ptr<MapSnapshotter> MapSnapshotter::create(int width, int height, std::string &error) {
    auto context = EGLHeadlessContext::create(error);
    if (!context)
        return nullptr;
    auto device = GPUDevice::createWithCurrentContext();
    if (!device) {
        error = "the GL context does not offer OpenGL ES 3.1";
        return nullptr;
    }
    auto snapshotter = std::unique_ptr<MapSnapshotter>(new MapSnapshotter());
    snapshotter->context_ = std::move(context);
    snapshotter->device_ = device;
    snapshotter->view_ = std::make_shared<GPUView>(device, width, height);
    snapshotter->map_ = std::make_unique<Map>(std::weak_ptr<QZMapDelegate>(), snapshotter->view_, width, height);
    return snapshotter;
}

MapSnapshotter::~MapSnapshotter() {
    // GL objects go while the context is still current.
    map_.reset();
    view_.reset();
    if (device_)
        device_->performDeferredWork();
    device_.reset();
}

void MapSnapshotter::setCamera(const Camera &camera) {
    MapCamera &mapCamera = map_->camera();
    mapCamera.setTilt(camera.tilt);
    mapCamera.setHeading(camera.heading);
    LatLon target = camera.target;
    target.setHeight(camera.height);
    mapCamera.lookAt(target);
}

std::optional<Image> MapSnapshotter::snapshot(int frames) {
    HeadlessRunLoop runLoop(30);
    int remaining = frames < 1 ? 1 : frames;
    runLoop.run(
        remaining,
        [this, &remaining](double deltaTime) {
            map_->update(deltaTime);
            ++statistics_.framesUpdated;
            --remaining;
            if (map_->needsRedraw() || remaining == 0) {
                if (map_->renderer()->render()) {
                    ++statistics_.framesDrawn;
                    map_->setNeedsRedraw(false);
                }
            }
        },
        false);
    auto drawable = view_->currentDrawable();
    return drawable ? drawable->readPixels() : std::nullopt;
}

} // namespace qz
