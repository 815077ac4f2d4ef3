#pragma once

#include "Math/LatLon.h"
#include "Math/Vector2.h"
#include "PThreadMutex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qz {

class BatchedModel;
class GPUBuffer;
class GPUCommandBuffer;
class GPURenderCommandEncoder;
class GPURotatingBuffer;
class Map;
class Marker;
struct CullingVolume;

// Owns the markers of one map by identifier. Each frame it decides which markers are visible and
// which are near enough to update, bins the visible ones by model so that every model is drawn
// with one instanced draw per submesh, writes the per-instance records of all of them into one
// shared buffer, and finds the marker under a point. addMarkers and removeMarkers may be called
// from any thread; everything else runs on the main thread inside the frame.
class MarkerManager {
public:
    static constexpr const char *UNIFORM_BUFFER_LABEL = "Marker Dynamic Uniforms (Per Instance)";
    // Spare instances allocated beyond the marker count, so that the buffer grows rarely.
    static constexpr std::size_t UNIFORM_BUFFER_HEADROOM = 500;

    explicit MarkerManager(Map &map);
    ~MarkerManager();
    MarkerManager(const MarkerManager &) = delete;
    MarkerManager &operator=(const MarkerManager &) = delete;

    Map &map() const { return map_; }

    // A marker replaces any stored under its identifier. The markers appear at the next frame.
    void addMarkers(const std::vector<std::shared_ptr<Marker>> &markers);
    // Removing a marker that is not stored does nothing. With `updateSelection`, removing the
    // selected marker clears the map's selection.
    void removeMarkers(const std::vector<std::shared_ptr<Marker>> &markers, bool updateSelection);
    std::size_t markerCount() const;

    // The visible, unselected marker under a point of the view (points, origin top-left), tested
    // against twice its bounding radius; the one closest to the eye wins.
    std::shared_ptr<Marker> markerAtPoint(const Vector2 &point);
    // Every marker less than `meters` from `position` along the globe.
    std::vector<std::shared_ptr<Marker>> markersWithinRadius(const LatLon &position, double meters) const;

    // The frame's marker work: the cull when the camera moved, then the nearby markers' updates.
    void update();
    // Writes the instance records of the binned markers into the next copy of the buffer.
    void updateUniforms();
    // Draws every visible marker, one model after the other.
    void render(GPURenderCommandEncoder &commandEncoder);
    // Keeps the buffer copy drawn from untouched until `commandBuffer` has completed.
    void useIn(GPUCommandBuffer &commandBuffer);

    const std::vector<std::shared_ptr<Marker>> &visibleMarkers() const { return visibleMarkers_; }
    void setVisibleMarkers(std::vector<std::shared_ptr<Marker>> markers) {
        visibleMarkers_ = std::move(markers);
    }
    const std::vector<std::shared_ptr<Marker>> &nearbyMarkers() const { return nearbyMarkers_; }
    void setNearbyMarkers(std::vector<std::shared_ptr<Marker>> markers) {
        nearbyMarkers_ = std::move(markers);
    }
    // Bin i holds the visible markers drawn with models()[i]; none before the first cull.
    using MarkerBins = std::vector<std::vector<std::shared_ptr<Marker>>>;
    const std::optional<MarkerBins> &visibleMarkerBins() const { return visibleMarkerBins_; }
    void setVisibleMarkerBins(std::optional<MarkerBins> bins) { visibleMarkerBins_ = std::move(bins); }
    // Every model markers may draw, in drawing order; filled by the host.
    std::vector<std::shared_ptr<BatchedModel>> &models() { return models_; }
    const std::vector<std::shared_ptr<BatchedModel>> &models() const { return models_; }

    // The copy of the per-instance buffer written last; null before the first write.
    std::shared_ptr<GPUBuffer> markerUniformBuffer() const;
    // Its capacity in instances.
    std::size_t markerUniformBufferSize() const { return markerUniformBufferSize_; }

private:
    void updateNearbyMarkers(const CullingVolume &cullingVolume);
    std::optional<double> nearbyRadius() const;
    // The stored markers in dictionary order, copied under the mutex when they changed. Main thread.
    const std::vector<std::shared_ptr<Marker>> &markersSnapshot();
    void binVisibleMarkers();

    Map &map_;
    std::unordered_map<std::string, std::shared_ptr<Marker>> markers_;
    // Bumped with every change of markers_, so that an unchanged dictionary is not copied again.
    std::uint64_t markersVersion_ = 0;
    std::vector<std::shared_ptr<Marker>> snapshot_;
    std::uint64_t snapshotVersion_ = UINT64_MAX;
    std::vector<std::shared_ptr<Marker>> visibleMarkers_;
    std::vector<std::shared_ptr<Marker>> nearbyMarkers_;
    std::optional<MarkerBins> visibleMarkerBins_;
    std::unique_ptr<GPURotatingBuffer> markerUniformBuffer_;
    std::size_t markerUniformBufferSize_ = 0;
    mutable PThreadMutex mutex_;
    std::vector<std::shared_ptr<BatchedModel>> models_;
};

} // namespace qz
