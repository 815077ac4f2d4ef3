#pragma once

#include "Math/Intersection/BoundingSphere.h"
#include "Math/LatLon.h"
#include "Math/Transform.h"

#include <memory>
#include <optional>
#include <string>

namespace qz {

// An object placed on the globe at a geodetic position; hosts subclass it to move it.
class Marker {
public:
    Marker(std::string identifier, const LatLon &coordinate);
    virtual ~Marker() = default;

    const std::string &identifier() const { return identifier_; }
    const std::optional<std::string> &label() const { return label_; }
    void setLabel(std::optional<std::string> label) { label_ = std::move(label); }

    const LatLon &coordinate() const { return coordinate_; }
    void setCoordinate(const LatLon &coordinate);
    bool positionNeedsUpdate() const { return positionNeedsUpdate_; }
    void setPositionNeedsUpdate(bool needsUpdate) { positionNeedsUpdate_ = needsUpdate; }

    // Selected markers are always drawn and never picked.
    bool selected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }

    const std::shared_ptr<Transform> &transform() const { return transform_; }
    // World-space sphere for culling and picking.
    const BoundingSphere &boundingSphere() const { return boundingSphere_; }
    void setBoundingSphere(const BoundingSphere &sphere) { boundingSphere_ = sphere; }

    // Per-frame update; subclasses move the marker here and return true when it moved. The base
    // marker does not move by itself.
    virtual bool update(bool force);

private:
    std::string identifier_;
    std::optional<std::string> label_;
    LatLon coordinate_;
    bool selected_ = false;
    std::shared_ptr<Transform> transform_;
    BoundingSphere boundingSphere_;
    bool positionNeedsUpdate_ = true;
};

} // namespace qz
