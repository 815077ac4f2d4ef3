#include "Map.h"

#include "Math/SunPosition.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/QZMapDelegate.h"
#include "Renderer/Model/Marker.h"
#include "Support/Log.h"

#include <chrono>

namespace qz {

namespace {
// The sun sits on a sphere of four globe radii, as far as the far plane.
constexpr double SUN_DISTANCE = 4 * EARTH_RADIUS;
} // namespace

Map::Map(std::weak_ptr<QZMapDelegate> delegate, double width, double height, double pixelScale)
    : delegate_(std::move(delegate)), projection_(std::make_shared<GlobeProjection>()),
      bounds_(width, height), pixelScale_(pixelScale) {
    camera_ = std::make_shared<MapCamera>(this, width, height);
}

Map::~Map() = default;

MapCamera &Map::camera() const {
    if (!camera_)
        qzFatalError("Map has no camera");
    return *camera_;
}

void Map::markAsDirty(bool cameraChanged) {
    MainQueue::shared().sync([this, cameraChanged] {
        if (cameraChanged)
            camera_->setDirtyMatrices(true);
        needsRedraw_ = true;
    });
}

void Map::setSelectedMarker(std::shared_ptr<Marker> marker) {
    MainQueue &mainQueue = MainQueue::shared();
    mainQueue.sync([this] {
        if (auto delegate = this->delegate())
            delegate->willSelectMarker(selectedMarker_);
    });

    std::shared_ptr<Marker> previous = std::exchange(selectedMarker_, marker);
    if (previous)
        previous->setSelected(false);
    if (marker)
        marker->setSelected(true);

    mainQueue.sync([this, &marker] {
        if (auto delegate = this->delegate())
            delegate->didSelectMarker(marker);
        markAsDirty(false);
    });
}

void Map::update(double deltaTime) {
    MapCamera &camera = this->camera();
    if (!(bounds_ == camera.frustum().viewportSize())) {
        camera.frustum().setViewportSize(bounds_);
        camera.frustum().update();
    }

    if (!arActive_)
        camera.update(deltaTime);

    placeSun();
}

void Map::placeSun() {
    Vector3 direction;
    if (isDynamicSunEnabled_) {
        const LatLon subsolar = SunPosition::subsolarPoint(std::chrono::system_clock::now(), EARTH_RADIUS);
        direction = projection_->latLonToWorldPosition(subsolar).normalized();
    } else {
        // Behind the viewer, so the lit side always faces the camera.
        direction = camera().eye().normalized();
    }
    sun_.setPosition(direction * SUN_DISTANCE);
    sun_.setDirection(direction);
}

} // namespace qz
