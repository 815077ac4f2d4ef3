/*
 * Sets up a map on an offscreen view, steps it frame by frame and reads the last picture back as
 * an image. create() builds context, device, view and map in that order, since each needs the one
 * before; the destructor takes them down in reverse. Both snapshot methods advance the map in
 * steps of 1/30 s, force a draw on the final one and return what lastFrame() reads. The frame
 * counts in statistics_ add up over the object's life, while tilesSettled is restarted by each
 * settling call.
 */
#include "Platform/MapSnapshotter.h"

#include "Labels/LocationManager.h"
#include "Map.h"
#include "MapRenderer.h"
#include "Platform/Dispatch/HeadlessRunLoop.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/GPU/GPUContext.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPUDrawable.h"
#include "Platform/GPU/GPUView.h"
#include "Tiles/MapTileQuadtree.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace qz {

std::unique_ptr<MapSnapshotter> MapSnapshotter::create(int width, int height, std::string &error,
                                                       MapOptions options, double pixelScale) {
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
    // The view is sized in pixels, the map below in points: 101 points at a scale of 1.5 give
    // 151.5, rounded to 152 pixels.
    snapshotter->view_ = std::make_shared<GPUView>(device, static_cast<int>(std::lround(width * pixelScale)),
                                                   static_cast<int>(std::lround(height * pixelScale)));
    snapshotter->map_ = std::make_unique<Map>(std::weak_ptr<QZMapDelegate>(), snapshotter->view_, width,
                                              height, pixelScale, std::move(options));
    return snapshotter;
}

MapSnapshotter::~MapSnapshotter() {
    // GL objects go while the context is still current.
    map_.reset();
    view_.reset();
    // Runs once the map and view are gone but before the device goes. context_ is the first member
    // declared, so it is destroyed last, after this body ends.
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

bool MapSnapshotter::showUserLocation() {
    LocationManager *location = map_->locationManager();
    if (!location || !location->authorizedForLocationServices())
        return false;
    location->toggleLocationMarker();
    // The first position arrives through the main queue.
    MainQueue::shared().drain();
    // Must follow the drain: a position delivered later could start a flight after the animation
    // was cleared.
    map_->camera().setAnimation(nullptr);
    return location->isShowingLocationMarker();
}

void MapSnapshotter::runFrame(double deltaTime, bool forceDraw) {
    map_->update(deltaTime);
    ++statistics_.framesUpdated;
    // The flag is cleared only when renderFrame() succeeds, so a failed draw stays pending for the
    // next frame.
    if ((map_->needsRedraw() || forceDraw) && map_->renderer()->renderFrame()) {
        ++statistics_.framesDrawn;
        map_->setNeedsRedraw(false);
    }
}

std::optional<Image> MapSnapshotter::lastFrame() {
    auto drawable = view_->currentDrawable();
    return drawable ? drawable->readPixels() : std::nullopt;
}

std::optional<Image> MapSnapshotter::snapshot(int frames) {
    HeadlessRunLoop runLoop(30);
    int remaining = frames < 1 ? 1 : frames;
    runLoop.run(
        remaining,
        [this, &remaining](double deltaTime) {
            // Counted down before the frame runs: for 3 frames the values are 2, 1, 0, so only the
            // third is forced.
            --remaining;
            runFrame(deltaTime, remaining == 0);
        },
        false);
    return lastFrame();
}

std::optional<Image> MapSnapshotter::snapshotWhenTilesSettle(int frames, double timeoutSeconds) {
    // The timeout counts in frames and never cuts below the requested number: 10 s allow 300
    // frames, but a request for 400 still gets 400.
    const int limit = std::max(frames, static_cast<int>(timeoutSeconds * 30));
    int frame = 0;
    statistics_.tilesSettled = false;
    using Clock = std::chrono::steady_clock;
    const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 30));
    auto nextFrame = Clock::now();
    MainQueue &mainQueue = MainQueue::shared();
    const MapTileQuadtree &quadtree = *map_->tileQuadtree();
    while (frame < limit && !statistics_.tilesSettled) {
        // Tile loads arrive on the main queue; serve it until the frame is due.
        mainQueue.drain();
        // Work may wake the wait early, so the clock is checked again after each drain.
        while (Clock::now() < nextFrame)
            if (mainQueue.waitForWork(nextFrame - Clock::now()))
                mainQueue.drain();
        // Advances from the schedule, not from the present time, so after a slow frame the next
        // ones run without waiting until they catch up.
        nextFrame += step;
        // Only the last frame is drawn: the ones before would show tiles still on their way.
        map_->update(1.0 / 30);
        ++statistics_.framesUpdated;
        ++frame;
        mainQueue.drain();
        // Nothing loading and no finished load left to choose tiles by: the picture is complete.
        statistics_.tilesSettled =
            frame >= frames && !quadtree.isLoadingAnyTile() && !quadtree.needsSelection();
    }
    // An extra frame beyond the loop, drawn even after a timeout or when the limit is 0.
    runFrame(1.0 / 30, true);
    return lastFrame();
}

} // namespace qz
