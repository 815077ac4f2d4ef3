/*
 * Decides which markers are updated and drawn, and draws them grouped by model. When the camera
 * has changed, update() culls the registered markers into a visible and a nearby list, updates the
 * nearby ones and sorts the visible ones into one bin per model; otherwise it reuses the earlier
 * lists. render() then writes one record per binned marker into a rotating buffer and has each
 * model draw its stretch. The mutex covers the marker map, its version and the rebuilding of the
 * snapshot, while the visible and nearby lists are used without it.
 */
#include "Renderer/Model/MarkerManager.h"

#include "Camera/MapCamera.h"
#include "Map.h"
#include "MapRenderer.h"
#include "Math/Intersection/CullingVolume.h"
#include "Math/Intersection/RaySphereIntersection.h"
#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Platform/GPU/GPURotatingBuffer.h"
#include "Renderer/Model/BatchedModel.h"
#include "Renderer/Model/Marker.h"
#include "Renderer/ShaderTypes.h"
#include "Support/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace qz {

namespace {

// Distance in bytes between records. Writing the buffer and computing each bin's offset must both
// use it.
constexpr std::size_t INSTANCE_SIZE = sizeof(ModelMeshInstanceUniforms);
// Heights (world units) below which the camera updates markers around it that it does not see.
constexpr double NEARBY_CAMERA_HEIGHT = 6378.137;
constexpr double NEARBY_EARTH_RADIUS_METERS = 6371000;
// Thirty miles around what one pixel spans at the view centre.
constexpr double NEARBY_MARGIN_METERS = 48280.3;

bool isFinite(const Vector3 &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool isFinite(const Float3 &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Checks the whole record, since one NaN or infinity in either matrix or the tint is enough to
// replace it.
bool isFinite(const ModelMeshInstanceUniforms &instance) {
    for (const Float4 &column : instance.modelMat.columns)
        if (!std::isfinite(column.x) || !std::isfinite(column.y) || !std::isfinite(column.z) ||
            !std::isfinite(column.w))
            return false;
    return std::all_of(std::begin(instance.normalMat.columns), std::end(instance.normalMat.columns),
                       [](const Float3 &column) { return isFinite(column); }) &&
           isFinite(instance.tintColor);
}

// A marker placed at a non-finite position gets a zero record: its triangles collapse to nothing,
// and the records after it stay where their draws expect them.
ModelMeshInstanceUniforms instanceOf(const Marker &marker, const Vector3 &eye) {
    Matrix4 model = marker.transform()->matrix();
    // The eye is subtracted before simd() narrows to floats. A float near 6000 moves in steps of
    // about 0.0005, so a small difference keeps detail that a full world position would lose. The
    // record therefore holds for this eye position only.
    model.m41 -= eye.x;
    model.m42 -= eye.y;
    model.m43 -= eye.z;
    ModelMeshInstanceUniforms instance{};
    instance.modelMat = model.simd();
    instance.normalMat = marker.transform()->normalMatrix().simd();
    instance.tintColor = marker.tintColor().simd();
    return isFinite(instance) ? instance : ModelMeshInstanceUniforms{};
}

} // namespace

MarkerManager::MarkerManager(Map &map) : map_(map) {}

MarkerManager::~MarkerManager() = default;

void MarkerManager::addMarkers(const std::vector<std::shared_ptr<Marker>> &markers) {
    mutex_.sync([&] {
        for (const auto &marker : markers)
            if (marker)
                markers_[marker->identifier()] = marker;
        // The new version makes the next markersSnapshot() rebuild its list.
        ++markersVersion_;
    });
    map_.markAsDirty(true);
}

void MarkerManager::removeMarkers(const std::vector<std::shared_ptr<Marker>> &markers, bool updateSelection) {
    std::shared_ptr<Marker> selected;
    mutex_.sync([&] {
        for (const auto &marker : markers) {
            if (!marker)
                continue;
            // Erases by identifier, so whichever marker is registered under that name goes, even
            // if it is a different object.
            markers_.erase(marker->identifier());
            if (marker->selected())
                selected = marker;
        }
        ++markersVersion_;
    });
    // Done after the lock is released, because setSelected() is virtual and may run host code.
    // With updateSelection false, the selection is left as it is.
    if (selected && updateSelection) {
        selected->setSelected(false);
        map_.setSelectedMarker(nullptr);
    }
    map_.markAsDirty(true);
}

std::size_t MarkerManager::markerCount() const {
    return mutex_.sync([this] { return markers_.size(); });
}

// Copies the map into a list only when the version has moved on. The caller walks the list without
// the lock, so markers can be added or removed elsewhere in the meantime. The reference shows new
// contents after the next rebuild, so calls and iteration belong on one thread.
const std::vector<std::shared_ptr<Marker>> &MarkerManager::markersSnapshot() {
    mutex_.sync([this] {
        if (snapshotVersion_ == markersVersion_)
            return;
        snapshot_.clear();
        snapshot_.reserve(markers_.size());
        for (const auto &[identifier, marker] : markers_)
            snapshot_.push_back(marker);
        snapshotVersion_ = markersVersion_;
    });
    return snapshot_;
}

std::vector<std::shared_ptr<Marker>> MarkerManager::markersWithinRadius(const LatLon &position,
                                                                        double meters) const {
    // Shared pointers are copied under the lock and the distances measured outside it, which keeps
    // the lock short and the markers alive.
    std::vector<std::shared_ptr<Marker>> markers = mutex_.sync([this] {
        std::vector<std::shared_ptr<Marker>> copy;
        copy.reserve(markers_.size());
        for (const auto &[identifier, marker] : markers_)
            copy.push_back(marker);
        return copy;
    });
    // Measures from the marker's stored coordinate, not its transform. The negated comparison also
    // drops a marker whose distance is NaN, and one at exactly the given radius is left out.
    std::erase_if(
        markers, [&](const auto &marker) { return !(marker->coordinate().distanceFrom(position) < meters); });
    return markers;
}

void MarkerManager::update() {
    MapCamera &camera = map_.camera();
    const std::optional<MapSceneState> &sceneState = camera.sceneState();
    if (!sceneState)
        return;
    // With an unchanged camera the lists of the last cull stay in use, and only the nearby markers
    // are updated.
    const bool culled = sceneState->cameraDirty;
    if (culled)
        updateNearbyMarkers(sceneState->cullingVolume);
    bool moved = false;
    // The call stands to the left of || so that every marker is updated; the other way round, the
    // first one that moved would stop the rest from being updated.
    for (const auto &marker : nearbyMarkers_)
        moved = marker->update(false) || moved;
    // Binned after the updates, so that markers new to the view are drawn at the level of detail
    // their first update chose.
    if (culled)
        binVisibleMarkers();
    if (moved) {
        camera.updateMatrices();
        map_.markAsDirty(true);
    }
}

// Radius in world units within which unseen markers are still updated, or nothing when the camera
// is too high for that.
std::optional<double> MarkerManager::nearbyRadius() const {
    const MapCamera &camera = map_.camera();
    if (camera.heightAboveEarth() >= NEARBY_CAMERA_HEIGHT)
        return std::nullopt;
    const Vector2 &viewport = camera.frustum().viewportSize();
    const auto centre = camera.cartesianAtViewportPoint(Vector2(0.5, 0.5));
    const auto nextPixel =
        camera.cartesianAtViewportPoint(Vector2(0.5 + 1 / viewport.x, 0.5 + 1 / viewport.y));
    // The angle between the centre and its diagonal neighbour gives the ground one pixel covers,
    // scaled up to half the viewport. An angle of 0.000001 is 6.371 m, which for a size of 1000
    // makes 3185.5 m, plus the margin. If either point is missing, the margin alone remains.
    double pixelMeters = 0;
    if (centre && nextPixel)
        pixelMeters = centre->angleTo(*nextPixel) * NEARBY_EARTH_RADIUS_METERS *
                      camera.frustum().maxViewportSize() * 0.5;
    return (pixelMeters + NEARBY_MARGIN_METERS) * METER_SCALE;
}

void MarkerManager::updateNearbyMarkers(const CullingVolume &cullingVolume) {
    const std::optional<double> radius = nearbyRadius();
    const Vector3 &eye = map_.camera().eye();
    const bool hideUnselected = map_.hideUnselectedMarkers();
    visibleMarkers_.clear();
    std::vector<std::shared_ptr<Marker>> nearby;
    for (const auto &marker : markersSnapshot()) {
        // Tested first, so a selected marker gets past the hide setting, the finite check and the
        // culling volume.
        if (marker->selected()) {
            visibleMarkers_.push_back(marker);
            nearby.push_back(marker);
            continue;
        }
        if (hideUnselected)
            continue;
        const BoundingSphere &sphere = marker->boundingSphere();
        // A marker somewhere undefined is neither drawn nor updated until its owner places it.
        if (!isFinite(sphere.center) || !std::isfinite(sphere.radius))
            continue;
        if (cullingVolume.isVisible(sphere)) {
            visibleMarkers_.push_back(marker);
            nearby.push_back(marker);
        } else if (radius && (marker->transform()->pos() - eye).lengthSquared() < *radius * *radius) {
            // Near the camera but out of view: it is updated, so that it can move into sight, but
            // not drawn.
            nearby.push_back(marker);
        }
    }
    nearbyMarkers_ = std::move(nearby);
}

void MarkerManager::binVisibleMarkers() {
    // Models are equal by name: the first registered model of a name takes its markers.
    std::unordered_map<std::size_t, std::size_t> binOfModel;
    for (std::size_t i = 0; i < models_.size(); ++i)
        binOfModel.try_emplace(models_[i]->hashValue(), i);
    // Bins share their index with models_, so they fit only as long as that list keeps its order.
    // A visible marker whose current model is null or not registered ends up in no bin and is not
    // drawn.
    MarkerBins bins(models_.size());
    for (const auto &marker : visibleMarkers_) {
        const auto &model = marker->currentLODModel();
        if (!model)
            continue;
        if (const auto bin = binOfModel.find(model->hashValue()); bin != binOfModel.end())
            bins[bin->second].push_back(marker);
    }
    visibleMarkerBins_ = std::move(bins);
}

void MarkerManager::updateUniforms() {
    MapRenderer *renderer = map_.renderer();
    if (!renderer)
        qzFatalError("MarkerManager needs the map's renderer");
    // Counts the binned markers, not the visible ones, since only those in a bin get a record.
    std::size_t instances = 0;
    if (visibleMarkerBins_)
        for (const auto &bin : *visibleMarkerBins_)
            instances += bin.size();
    // Markers removed since the cull are still binned until the next one.
    const std::size_t needed = std::max(markerCount(), instances);
    // The buffer is replaced only when too small, and then with headroom, so adding a few markers
    // does not allocate each time. It does not shrink when markers are removed.
    if (!markerUniformBuffer_ || markerUniformBufferSize_ < needed) {
        markerUniformBufferSize_ = needed + UNIFORM_BUFFER_HEADROOM;
        markerUniformBuffer_ = std::make_unique<GPURotatingBuffer>(
            renderer->device(), markerUniformBufferSize_ * INSTANCE_SIZE, UNIFORM_BUFFER_LABEL);
    }
    // Moves on to the next buffer before writing; render() afterwards binds the current one, which
    // has to be the one filled here.
    GPUBuffer &buffer = *markerUniformBuffer_->nextBuffer();
    if (instances == 0)
        return;
    const Vector3 &eye = map_.camera().eye();
    std::uint8_t *bytes = buffer.writableBytes();
    std::size_t n = 0;
    // Records are packed bin after bin, in the order render() walks them. Bins of 2, 0 and 3
    // markers take records 0 to 1, none, and 2 to 4. Changing the order or skipping a marker here
    // would give later markers the wrong record.
    for (const auto &bin : *visibleMarkerBins_)
        for (const auto &marker : bin) {
            const ModelMeshInstanceUniforms instance = instanceOf(*marker, eye);
            std::memcpy(bytes + n++ * INSTANCE_SIZE, &instance, INSTANCE_SIZE);
        }
    buffer.didModifyRange(0, n * INSTANCE_SIZE);
}

void MarkerManager::render(GPURenderCommandEncoder &commandEncoder) {
    MapRenderer *renderer = map_.renderer();
    if (!renderer || visibleMarkers_.empty() || !visibleMarkerBins_)
        return;
    // Has to come before the buffer is fetched: it creates the buffer on first use, even when
    // every bin is empty.
    updateUniforms();
    commandEncoder.setDepthStencilState(renderer->defaultDepthState());
    const std::shared_ptr<GPUBuffer> &buffer = markerUniformBuffer_->currentBuffer();
    std::size_t firstInstance = 0;
    const MarkerBins &bins = *visibleMarkerBins_;
    for (std::size_t i = 0; i < bins.size() && i < models_.size(); ++i) {
        if (bins[i].empty())
            continue;
        models_[i]->render(commandEncoder, bins[i], buffer, firstInstance * INSTANCE_SIZE);
        // Advances by the bin's full size, matching the packing in updateUniforms().
        firstInstance += bins[i].size();
    }
}

void MarkerManager::useIn(GPUCommandBuffer &commandBuffer) {
    // Before the first draw there is no buffer to register.
    if (markerUniformBuffer_)
        markerUniformBuffer_->useIn(commandBuffer);
}

std::shared_ptr<GPUBuffer> MarkerManager::markerUniformBuffer() const {
    return markerUniformBuffer_ ? markerUniformBuffer_->currentBuffer() : nullptr;
}

std::shared_ptr<Marker> MarkerManager::markerAtPoint(const Vector2 &point) {
    // With unselected markers hidden only selected ones are left, and those cannot be picked.
    if (map_.hideUnselectedMarkers())
        return nullptr;
    MapCamera &camera = map_.camera();
    // Computed afresh, because visibleMarkers_ dates from the last cull and the camera may have
    // changed since.
    const CullingVolume volume = camera.computeCullingVolume();
    const Vector3 &eye = camera.eye();
    // Holds pointers into visibleMarkers_, which must not change until the search is over.
    std::vector<std::pair<double, const std::shared_ptr<Marker> *>> byDistance;
    byDistance.reserve(visibleMarkers_.size());
    for (const auto &marker : visibleMarkers_)
        byDistance.emplace_back(eye.distance(marker->transform()->pos()), &marker);
    std::stable_sort(byDistance.begin(), byDistance.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });

    const Vector3 direction = camera.rayDirectionThroughScreenPoint(point);
    // Goes from near to far by marker position, so where several spheres lie under the point the
    // closest marker is returned.
    for (const auto &[distance, marker] : byDistance) {
        const BoundingSphere &sphere = (*marker)->boundingSphere();
        if ((*marker)->selected() || !volume.isVisible(sphere))
            continue;
        // Twice the radius: a tap just beside a small aircraft still takes it.
        if (raySphereIntersection(eye, direction, sphere.center, 2 * sphere.radius))
            return *marker;
    }
    return nullptr;
}

} // namespace qz
