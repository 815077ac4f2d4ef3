#pragma once

#include "Math/Intersection/BoundingSphere.h"
#include "Math/LatLon.h"
#include "Math/Quaternion.h"
#include "Math/Transform.h"
#include "Math/Vector3.h"
#include "Renderer/Model/ModelSet.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace qz {

class Map;
class Model;
class QZMapView;
struct MapSceneState;

// An object placed on the globe at a geodetic position and drawn as a 3D model. It carries its own
// orientation relative to the local horizon, keeps a minimum size on screen however far the camera
// is, and picks a level of detail of its model by distance. Hosts subclass it and move it in
// update(). At zero yaw, pitch and roll the model's +Y points up, -Z north and +X east.
class Marker {
public:
    // The marker stands at the projection's position of `coordinate` at natural size.
    Marker(QZMapView &mapView, ModelSet modelSet, std::string identifier, const LatLon &coordinate);
    Marker(Map &map, ModelSet modelSet, std::string identifier, const LatLon &coordinate);
    virtual ~Marker() = default;
    Marker(const Marker &) = delete;
    Marker &operator=(const Marker &) = delete;

    Map &map() const { return map_; }
    const ModelSet &modelSet() const { return modelSet_; }
    const std::string &identifier() const { return identifier_; }
    const std::optional<std::string> &label() const { return label_; }
    void setLabel(std::optional<std::string> label) { label_ = std::move(label); }

    const LatLon &coordinate() const { return coordinate_; }
    // Does not move the marker: the owner moves transform()->pos, and the marker re-derives its
    // orientation, sphere and scale from it at its next update.
    void setCoordinate(const LatLon &coordinate);

    // Selected markers are always drawn and never picked. Read on the main thread; the selection
    // may be cleared from the thread that removes the marker.
    bool selected() const { return selected_.load(std::memory_order_relaxed); }
    virtual void setSelected(bool selected);

    const std::shared_ptr<Transform> &transform() const { return transform_; }
    // World-space sphere for culling and picking; its radius grows with the on-screen scaling.
    const BoundingSphere &boundingSphere() const { return boundingSphere_; }
    void setBoundingSphere(const BoundingSphere &sphere) { boundingSphere_ = sphere; }
    const Vector3 &tintColor() const { return tintColor_; }
    void setTintColor(const Vector3 &color) { tintColor_ = color; }

    bool rotationNeedsUpdate() const { return rotationNeedsUpdate_; }
    void setRotationNeedsUpdate(bool needsUpdate) { rotationNeedsUpdate_ = needsUpdate; }
    bool positionNeedsUpdate() const { return positionNeedsUpdate_; }
    void setPositionNeedsUpdate(bool needsUpdate) { positionNeedsUpdate_ = needsUpdate; }
    // The on-screen diameter at the last scaling, in points.
    double diameterInPixels() const { return diameterInPixels_; }

    // Radians: heading clockwise from north, nose up, right wing down. Setting a different value
    // asks for the orientation to be rebuilt.
    double yaw() const { return yaw_; }
    void setYaw(double yaw);
    double pitch() const { return pitch_; }
    void setPitch(double pitch);
    double roll() const { return roll_; }
    void setRoll(double roll);

    // Model-to-world scale and world radius at natural size.
    double initialScale() const { return initialScale_; }
    double initialRadius() const { return initialRadius_; }
    // The model drawn this frame; null for a marker without models.
    const std::shared_ptr<Model> &currentLODModel() const { return currentLODModel_; }

    // Per-frame update of a nearby marker: rebuilds the orientation and position-derived state when
    // flagged, or only the scaling when the camera moved. Subclasses move the marker here, call
    // the base and return true when they moved; the base itself returns false.
    virtual bool update(bool force);
    // Markers are drawn in batches by the manager; nothing to do.
    virtual void render(const MapSceneState &state);

private:
    // Constant minimum on-screen size and level of detail for the current camera distance.
    virtual void updateScaling();

    Map &map_;
    ModelSet modelSet_;
    std::string identifier_;
    std::optional<std::string> label_;
    LatLon coordinate_;
    std::atomic<bool> selected_{false};
    std::shared_ptr<Transform> transform_;
    BoundingSphere boundingSphere_;
    Vector3 tintColor_{0.007, 0.478, 1.0};
    Quaternion rotationQuaternion_ = Quaternion::identity();
    bool rotationNeedsUpdate_ = true;
    bool positionNeedsUpdate_ = true;
    double diameterInPixels_ = 0;
    double yaw_ = 0;
    double pitch_ = 0;
    double roll_ = 0;
    double initialScale_ = METER_SCALE;
    double initialRadius_ = 0;
    std::shared_ptr<Model> currentLODModel_;
};

} // namespace qz
