#include "Renderer/Model/Marker.h"

#include "Math/GlobeProjection.h"

namespace qz {

Marker::Marker(std::string identifier, const LatLon &coordinate)
    : identifier_(std::move(identifier)), coordinate_(coordinate), transform_(std::make_shared<Transform>()) {
    transform_->setPos(GlobeProjection().latLonToWorldPosition(coordinate_));
    boundingSphere_.center = transform_->pos();
}

void Marker::setCoordinate(const LatLon &coordinate) {
    coordinate_ = coordinate;
    positionNeedsUpdate_ = true;
}

bool Marker::update(bool) {
    return false;
}

} // namespace qz
