#pragma once

#include "Math/Color.h"
#include "Math/LatLon.h"
#include "Math/Vector3.h"
#include "Renderer/Mesh.h"
#include "Renderer/ShaderTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qz {

class Map;
class PolylineExtrusionMesh;
class Projection;
class QZMapView;

// One or more line strings drawn as ribbons of constant screen width, one colour per point. Long
// segments follow the great circle; positions go to the GPU as high and low floats so the line does
// not jitter near the camera. Geometry is built lazily at the first draw after a change.
class Polyline : public Mesh {
public:
    // Segments longer than this (100 miles) are split along the great circle.
    static constexpr double INTERPOLATION_DISTANCE_THRESHOLD = 160934;

    Polyline(Map &map, const Projection &projection, bool highPrecision);
    // The view must have a map.
    Polyline(QZMapView &mapView, const Projection &projection, bool highPrecision);
    Polyline(QZMapView &mapView, const Projection &projection, std::vector<LatLon> coordinates,
             std::vector<Color> colors, bool highPrecision);

    Map &map() const { return map_; }
    const Projection &projection() const { return projection_; }
    // Kept for the host; the vertices always carry high and low parts.
    bool usesHighPrecisionValues() const { return useHighPrecisionValues_; }
    const std::vector<std::vector<LatLon>> &coordinates() const { return coordinates_; }
    void setCoordinates(std::vector<std::vector<LatLon>> coordinates) {
        coordinates_ = std::move(coordinates);
    }
    const std::vector<std::vector<Color>> &colors() const { return colors_; }
    void setColors(std::vector<std::vector<Color>> colors) { colors_ = std::move(colors); }
    float lineWidth() const { return lineWidth_; }
    void setLineWidth(float lineWidth) { lineWidth_ = lineWidth; }
    double extrusionAltitude() const { return extrusionAltitude_; }
    void setExtrusionAltitude(double altitude) { extrusionAltitude_ = altitude; }
    double extrusionAlpha() const { return extrusionAlpha_; }
    void setExtrusionAlpha(double alpha) { extrusionAlpha_ = alpha; }
    bool extrusionEnabled() const { return extrusionEnabled_; }
    void setExtrusionEnabled(bool enabled) { extrusionEnabled_ = enabled; }
    bool isStatic() const { return isStatic_; }
    void setStatic(bool isStatic) { isStatic_ = isStatic; }

    // Each replaces or adds one line string and marks the vertices dirty. The two lists must be of one
    // length; points with a coordinate that is not finite are left out.
    virtual void setCoordinates(std::vector<LatLon> coordinates, std::vector<Color> colors);
    virtual void addCoordinates(std::vector<LatLon> coordinates, std::vector<Color> colors);

    void uploadVertexData() override;
    void render(GPURenderCommandEncoder &commandEncoder) override;

    // What the last build made (the CPU copies are empty again after the upload of a static line).
    const std::vector<PolylineMeshVertex> &vertices() const { return vertices_; }
    const std::vector<std::uint32_t> &indices() const { return indices_; }
    std::size_t numIndices() const { return numIndices_; }
    const std::shared_ptr<PolylineExtrusionMesh> &extrusionMesh() const { return extrusionMesh_; }

private:
    struct DensePoints {
        std::vector<Vector3> positions;
        std::vector<LatLon> coordinates;
        std::vector<Color> colors;
    };

    void markDirty();
    DensePoints interpolateCoordinates(const std::vector<LatLon> &coordinates,
                                       const std::vector<Color> &colors,
                                       double interpolationDistanceThreshold) const;
    void buildGeometry();

    Map &map_;
    const Projection &projection_;
    bool useHighPrecisionValues_;
    std::vector<PolylineMeshVertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<std::vector<LatLon>> coordinates_;
    std::vector<std::vector<Color>> colors_;
    float lineWidth_ = 1.0f;
    double extrusionAltitude_ = 0;
    double extrusionAlpha_ = 0.25;
    bool extrusionEnabled_ = false;
    std::shared_ptr<PolylineExtrusionMesh> extrusionMesh_;
    std::size_t numIndices_ = 0;
    bool isStatic_ = false;
};

} // namespace qz
