/*
 * Turns a globe marker's pose into a table transform and a matching pick sphere; place() must run
 * again whenever the marker or projection changes.
 */
#include "AR/ARMarker.h"

#include "AR/ARProjection.h"
#include "Renderer/Model/Marker.h"

namespace qz {

ARMarker::ARMarker(std::shared_ptr<Marker> mapMarker) : mapMarker_(std::move(mapMarker)) {}

void ARMarker::place(const ARProjection &projection) {
    const Marker &marker = *mapMarker_;
    transform_.setRot(Quaternion::fromPitchYawRoll(marker.pitch(), marker.yaw(), 0));
    transform_.setScale(Vector3(TABLE_SCALE, TABLE_SCALE, TABLE_SCALE));
    const LatLon &coordinate = marker.coordinate();
    transform_.setPos(projection.latLonToWorldPosition(coordinate, coordinate.height()));
    // The model's own radius, at the table scale.
    const double modelRadius = marker.initialScale() > 0 ? marker.initialRadius() / marker.initialScale() : 0;
    // An initial radius of 70 at scale 1.4 gives 50, so about 0.0286 here; a scale of 0 gives
    // radius 0.
    boundingSphere_ = BoundingSphere(transform_.pos(), modelRadius * TABLE_SCALE);
}

} // namespace qz
