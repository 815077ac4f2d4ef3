#pragma once

#include "Math/Color.h"
#include "Math/LatLon.h"
#include "Renderer/Mesh.h"

#include <cstdint>
#include <vector>

namespace qz {

class Map;
class Projection;

// The translucent curtain hung from a polyline down to one altitude. Each vertex is ten floats in the
// mesh's float array: position high, position low, colour.
class PolylineExtrusionMesh : public Mesh {
public:
    static constexpr std::size_t FLOATS_PER_VERTEX = 10;

    PolylineExtrusionMesh(Map &map, const Projection &projection,
                          std::vector<std::vector<LatLon>> coordinates,
                          std::vector<std::vector<Color>> colors);

    double altitude() const { return altitude_; }
    void setAltitude(double altitude) { altitude_ = altitude; }
    double alpha() const { return alpha_; }
    void setAlpha(double alpha) { alpha_ = alpha; }
    const std::vector<std::vector<LatLon>> &coordinates() const { return coordinates_; }
    const std::vector<std::vector<Color>> &colors() const { return colors_; }

    void setCoordinates(std::vector<LatLon> coordinates, std::vector<Color> colors);
    void addCoordinates(std::vector<LatLon> coordinates, std::vector<Color> colors);

    void uploadVertexData() override;
    void render(GPURenderCommandEncoder &commandEncoder) override;

    // 32-bit, so a curtain may be longer than 65535 vertices.
    const std::vector<std::uint32_t> &indices() const { return indices_; }

private:
    void markDirty();
    void buildGeometry();

    Map &map_;
    const Projection &projection_;
    std::vector<std::uint32_t> indices_;
    double altitude_ = 0;
    double alpha_ = 1.0;
    std::vector<std::vector<LatLon>> coordinates_;
    std::vector<std::vector<Color>> colors_;
};

} // namespace qz
