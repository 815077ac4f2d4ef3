/*
 * Keeps a marker's orientation, bounding sphere, on-screen size and level of detail in step with
 * its transform and the camera. Setters only raise flags; update() does the work, turning a
 * rotation change into a position change and ending in updateScaling(). When no flag is set, a
 * camera change alone still triggers the rescaling. The position itself is taken from the
 * transform, which the owner moves.
 */
#include "Renderer/Model/Marker.h"

#include "Camera/MapCamera.h"
#include "Map.h"
#include "Math/Math.h"
#include "Math/Transformation.h"
#include "Platform/QZMapView.h"
#include "Renderer/Model/Model.h"

#include <cmath>

namespace qz {

namespace {

// Camera distances (world units) between which the minimum on-screen size eases from its close
// value to its far one.
constexpr double CLOSE_DISTANCE = 100;
constexpr double FAR_DISTANCE = 1000;
constexpr double FAR_DISTANCE_TILTED = 100;
// Minimum on-screen diameters in points, close and far.
constexpr double CLOSE_DIAMETER = 40;
constexpr double FAR_DIAMETER = 20;

// The last entry counts as the coarsest, so lods must run from fine to coarse. The result is null
// when the set has no model at all.
std::shared_ptr<Model> coarsestModel(const ModelSet &modelSet) {
    return modelSet.lods.empty() ? modelSet.baseModel : modelSet.lods.back();
}

} // namespace

Marker::Marker(QZMapView &mapView, ModelSet modelSet, std::string identifier, const LatLon &coordinate)
    : Marker(mapView.map(), std::move(modelSet), std::move(identifier), coordinate) {}

Marker::Marker(Map &map, ModelSet modelSet, std::string identifier, const LatLon &coordinate)
    : map_(map), modelSet_(std::move(modelSet)), identifier_(std::move(identifier)), coordinate_(coordinate),
      transform_(std::make_shared<Transform>()), currentLODModel_(coarsestModel(modelSet_)) {
    transform_->setPos(map_.projection()->latLonToWorldPosition(coordinate_));
    transform_->setScale(Vector3(initialScale_, initialScale_, initialScale_));
    const double modelRadius = modelSet_.baseModel ? modelSet_.baseModel->boundingSphere().radius : 0;
    // Stays zero without a base model, which updateScaling() later recognises as having no size to
    // maintain.
    initialRadius_ = modelRadius * initialScale_;
    boundingSphere_ = BoundingSphere(transform_->pos(), initialRadius_);
}

void Marker::setCoordinate(const LatLon &coordinate) {
    coordinate_ = coordinate;
    positionNeedsUpdate_ = true;
}

void Marker::setSelected(bool selected) {
    // Relaxed order is enough because the flag publishes no other data to the reading thread.
    selected_.store(selected, std::memory_order_relaxed);
}

void Marker::setYaw(double yaw) {
    if (yaw != yaw_) {
        yaw_ = yaw;
        rotationNeedsUpdate_ = true;
    }
}

void Marker::setPitch(double pitch) {
    if (pitch != pitch_) {
        pitch_ = pitch;
        rotationNeedsUpdate_ = true;
    }
}

void Marker::setRoll(double roll) {
    if (roll != roll_) {
        roll_ = roll;
        rotationNeedsUpdate_ = true;
    }
}

bool Marker::update(bool) {
    const std::optional<MapSceneState> &sceneState = map_.camera().sceneState();
    // The flags stay raised here, so the pending work is done once the camera has a scene state.
    if (!sceneState)
        return false;
    if (rotationNeedsUpdate_) {
        // Roll first, then pitch, then yaw.
        rotationQuaternion_ = Quaternion::fromPitchYawRoll(pitch_, yaw_, roll_);
        rotationNeedsUpdate_ = false;
        // The final rotation combines the marker's own with the local frame, so it has to go
        // through the position branch as well.
        positionNeedsUpdate_ = true;
    }
    if (positionNeedsUpdate_) {
        // The local frame depends on where the marker stands: moving it changes its world rotation
        // even when yaw, pitch and roll stay the same.
        const Quaternion frame =
            Quaternion::fromRotationMatrix(Transformation::localFrame(transform_->pos()));
        transform_->setRot(frame * rotationQuaternion_);
        boundingSphere_.center = transform_->pos();
        positionNeedsUpdate_ = false;
        updateScaling();
    } else if (sceneState->cameraDirty) {
        updateScaling();
    }
    return false;
}

void Marker::render(const MapSceneState &) {}

void Marker::updateScaling() {
    const MapCamera &camera = map_.camera();
    const MapCameraFrustum &frustum = camera.frustum();
    const double s = map_.pixelScale();
    const double d = camera.eye().distance(transform_->pos());
    // The angle the sphere spans, as a share of the field of view, times the viewport size.
    const double projected = 2 * std::atan(initialRadius_ / d) * frustum.maxViewportSize() / frustum.fov();

    double farDiameter = FAR_DIAMETER * s;
    double farDistance = FAR_DISTANCE;
    if (camera.tilt() > 0) {
        // Low, tilted cameras look along the ground: far markers may shrink to nothing there.
        const double t = Math::clamp(camera.tilt() / camera.maxTilt(), 0.0, 1.0);
        // At half of maxTiltHeight, m is 0.5 and the far minimum falls from 20 to 10 points; on
        // the ground it reaches zero.
        if (camera.heightAboveEarth() <= camera.maxTiltHeight()) {
            const double m = Math::clamp(1 - camera.heightAboveEarth() / camera.maxTiltHeight(), 0.0, 1.0);
            farDiameter *= 1 - m;
        }
        farDistance = FAR_DISTANCE_TILTED * t + FAR_DISTANCE * (1 - t);
    }
    // With no tilt and d = 550, g is 450 / 900 = 0.5, so the minimum is halfway between 40 and 20,
    // or 30 points.
    const double g = Math::clamp((d - CLOSE_DISTANCE) / (farDistance - CLOSE_DISTANCE), 0.0, 1.0);
    const double minimum = (CLOSE_DIAMETER * s * (1 - g) + farDiameter * g) / s;

    // Written as a negation so that NaN, from a zero radius at zero distance, also lands here.
    if (!(projected > 0)) {
        // Without a model of some extent there is no size to keep; the owner's sphere stays.
        diameterInPixels_ = 0;
    } else if (projected < minimum) {
        // A marker spanning 10 points with a minimum of 30 gets k = 3. Scale and radius are
        // derived from the initial values, not the current ones, so the enlargement does not build
        // up from frame to frame.
        const double k = minimum / projected;
        transform_->setScale(Vector3(1, 1, 1) * (k * initialScale_));
        boundingSphere_.radius = k * initialRadius_;
        diameterInPixels_ = projected * k;
    } else {
        transform_->setScale(Vector3(initialScale_, initialScale_, initialScale_));
        boundingSphere_.radius = initialRadius_;
        diameterInPixels_ = projected;
    }

    currentLODModel_ = modelSet_.baseModel;
    // Walks from the coarsest level and takes the first whose distance has been reached. With
    // levels starting at 50 and 200, d = 120 picks the first and d = 30 leaves the base model.
    for (auto lod = modelSet_.lods.rbegin(); lod != modelSet_.lods.rend(); ++lod)
        if ((*lod)->minLODDistance() <= d) {
            currentLODModel_ = *lod;
            break;
        }
}

} // namespace qz
