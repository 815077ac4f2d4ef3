/*
 * Turns strings of coordinates into quads that the shader widens to a line. Setting or adding
 * coordinates just stores them and sets the dirty flag; the next render() adds points along long
 * segments, builds the vertices, uploads them and draws. Strings share one pair of buffers but are
 * never joined to each other. If extrusion is enabled, the same densified points also feed a
 * separate extrusion mesh, drawn after the line.
 */
#include "Renderer/Geometry/Polyline.h"

#include "MapRenderer.h"
#include "Math/Intersection/BoundingSphere.h"
#include "Math/Projection.h"
#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Platform/QZMapView.h"
#include "Renderer/Geometry/GeometryMeshSupport.h"
#include "Renderer/Geometry/PolylineExtrusionMesh.h"

#include <algorithm>
#include <cmath>

namespace qz {

namespace {

bool isFinite(const LatLon &point) {
    return std::isfinite(point.lat()) && std::isfinite(point.lon()) && std::isfinite(point.height());
}

// A NaN coordinate would poison every vertex of its quad and the bounding sphere.
void dropNonFinitePoints(std::vector<LatLon> &coordinates, std::vector<Color> &colors) {
    // Compacts both lists in place with the same index, so each colour stays with its point. From
    // A, NaN, C remain A and C, now joined directly. The lists must be equally long, which is why
    // callers run checkCounts() first.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < coordinates.size(); ++i) {
        if (!isFinite(coordinates[i]))
            continue;
        coordinates[kept] = coordinates[i];
        colors[kept] = colors[i];
        ++kept;
    }
    coordinates.resize(kept);
    colors.resize(kept);
}

void checkCounts(const std::vector<LatLon> &coordinates, const std::vector<Color> &colors) {
    if (coordinates.size() != colors.size())
        qzFatalError("Coordinates and colour counts must match");
}

} // namespace

// Starts dirty but without coordinates, so render() builds nothing until some arrive. The map and
// projection are kept by reference and must outlive the line.
Polyline::Polyline(Map &map, const Projection &projection, bool highPrecision)
    : Mesh(requireRenderer(map)), map_(map), projection_(projection), useHighPrecisionValues_(highPrecision) {
    markDirty();
    setBoundingSphere(BoundingSphere(Vector3::zero(), UNBUILT_LINE_RADIUS));
}

Polyline::Polyline(QZMapView &mapView, const Projection &projection, bool highPrecision)
    : Polyline(mapView.map(), projection, highPrecision) {}

Polyline::Polyline(QZMapView &mapView, const Projection &projection, std::vector<LatLon> coordinates,
                   std::vector<Color> colors, bool highPrecision)
    : Polyline(mapView, projection, highPrecision) {
    addCoordinates(std::move(coordinates), std::move(colors));
}

void Polyline::markDirty() {
    markVerticesDirty(*this);
}

// Drops the strings held so far and leaves exactly one, whereas addCoordinates() appends another,
// separate one.
void Polyline::setCoordinates(std::vector<LatLon> coordinates, std::vector<Color> colors) {
    checkCounts(coordinates, colors);
    dropNonFinitePoints(coordinates, colors);
    coordinates_.assign(1, std::move(coordinates));
    colors_.assign(1, std::move(colors));
    markDirty();
}

void Polyline::addCoordinates(std::vector<LatLon> coordinates, std::vector<Color> colors) {
    checkCounts(coordinates, colors);
    dropNonFinitePoints(coordinates, colors);
    coordinates_.push_back(std::move(coordinates));
    colors_.push_back(std::move(colors));
    markDirty();
}

// Keeps the original points and inserts evenly spaced ones between them, so a long segment follows
// the globe instead of cutting through it. Positions, coordinates and colours stay parallel.
Polyline::DensePoints Polyline::interpolateCoordinates(const std::vector<LatLon> &coordinates,
                                                       const std::vector<Color> &colors,
                                                       double interpolationDistanceThreshold) const {
    checkCounts(coordinates, colors);
    DensePoints dense;
    auto append = [this, &dense](const LatLon &point, const Color &color) {
        dense.positions.push_back(projection_.latLonToWorldPosition(point));
        dense.coordinates.push_back(point);
        dense.colors.push_back(color);
    };
    for (std::size_t i = 0; i < coordinates.size(); ++i) {
        if (i > 0) {
            const LatLon &from = coordinates[i - 1];
            const LatLon &to = coordinates[i];
            // With a threshold of 10, a distance of 35 gives 3 pieces and new points at 1/3 and
            // 2/3. Below twice the threshold there is at most one piece, so nothing is inserted.
            const double pieces = std::floor(from.distanceFrom(to) / interpolationDistanceThreshold);
            for (int k = 1; k < pieces; ++k) {
                const double f = k / pieces;
                LatLon point = from.interpolate(to, f);
                // Height is set to a straight blend of the two ends, whatever height the
                // interpolated point came with.
                point.setHeight(from.height() * (1 - f) + to.height() * f);
                append(point, colors[i - 1].interpolate(colors[i], f));
            }
        }
        append(coordinates[i], colors[i]);
    }
    return dense;
}

void Polyline::buildGeometry() {
    vertices_.clear();
    data_.clear();
    indices_.clear();
    std::vector<DensePoints> strings;
    std::size_t totalPoints = 0;
    for (std::size_t k = 0; k < std::min(coordinates_.size(), colors_.size()); ++k) {
        strings.push_back(
            interpolateCoordinates(coordinates_[k], colors_[k], INTERPOLATION_DISTANCE_THRESHOLD));
        totalPoints += strings.back().positions.size();
    }
    // Border files run to a hundred thousand points: grow the arrays once.
    vertices_.reserve(4 * totalPoints);
    // Each point yields one quad, so 4 vertices and 6 indices; the loop below must keep to that
    // for the reservation to fit.
    indices_.reserve(6 * totalPoints);
    std::vector<Vector3> allPositions;
    allPositions.reserve(totalPoints);

    std::uint32_t base = 0;
    for (const DensePoints &dense : strings) {
        const auto count = static_cast<std::ptrdiff_t>(dense.positions.size());
        // Repeats the end points where a neighbour is missing: with 3 points, -1 becomes 0 and 4
        // becomes 2. An empty string never gets here, as its loop does not run; the range 0 to -1
        // would be invalid.
        auto clamp = [count](std::ptrdiff_t i) {
            return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, count - 1));
        };
        auto vertex = [&dense](std::size_t prev, std::size_t curr, std::size_t next, std::size_t color) {
            PolylineMeshVertex v;
            writeHighLow(dense.positions[prev], v.prevPosHigh, v.prevPosLow);
            writeHighLow(dense.positions[curr], v.currPosHigh, v.currPosLow);
            writeHighLow(dense.positions[next], v.nextPosHigh, v.nextPosLow);
            v.color = dense.colors[color].simd();
            return v;
        };
        // Quad u runs from point u to u + 1. The last one starts and ends on the same point, so it
        // has no length but keeps the numbering at four vertices per point.
        for (std::ptrdiff_t u = 0; u < count; ++u) {
            const PolylineMeshVertex start = vertex(clamp(u - 1), clamp(u), clamp(u + 1), clamp(u));
            const PolylineMeshVertex end = vertex(clamp(u), clamp(u + 1), clamp(u + 2), clamp(u + 1));
            // Both copies of an end are identical, so their order in the buffer is all that tells
            // the two sides of the line apart.
            vertices_.insert(vertices_.end(), {start, start, end, end});
            const std::uint32_t b = base + 4 * static_cast<std::uint32_t>(u);
            indices_.insert(indices_.end(), {b, b + 1, b + 2, b + 2, b + 1, b + 3});
        }
        // Moves past this string's vertices: after 3 points the next string starts at 12, and no
        // triangle spans two strings.
        base += 4 * static_cast<std::uint32_t>(count);
        allPositions.insert(allPositions.end(), dense.positions.begin(), dense.positions.end());
    }

    if (extrusionEnabled_) {
        std::vector<std::vector<LatLon>> denseCoordinates;
        std::vector<std::vector<Color>> denseColors;
        for (DensePoints &dense : strings) {
            denseCoordinates.push_back(std::move(dense.coordinates));
            denseColors.push_back(std::move(dense.colors));
        }
        // Made anew on each build, so the alpha and altitude have to be applied again.
        extrusionMesh_ = std::make_shared<PolylineExtrusionMesh>(
            map_, projection_, std::move(denseCoordinates), std::move(denseColors));
        extrusionMesh_->setAlpha(extrusionAlpha_);
        extrusionMesh_->setAltitude(extrusionAltitude_);
    }
    setBoundingSphere(BoundingSphere(allPositions));
    // Saved before the upload, which empties indices_ for a static line; render() draws with this
    // count.
    numIndices_ = indices_.size();
    uploadVertexData();
}

void Polyline::uploadVertexData() {
    if (!takeDirtyVertices(*this))
        return;
    GPUDevice &device = *renderer_->device();
    // An empty line keeps no buffers; it draws nothing.
    vertexBuffer_ = vertices_.empty()
                        ? nullptr
                        : device.newBuffer(vertices_.data(), vertices_.size() * sizeof(PolylineMeshVertex),
                                           "Polyline (Vertices)");
    indexBuffer_ = indices_.empty()
                       ? nullptr
                       : device.newBuffer(indices_.data(), indices_.size() * sizeof(std::uint32_t),
                                          "Polyline (Indices)");
    // A static line lives on in its GPU buffers alone. Its coordinates must be complete before the
    // first render, because strings added later start from an empty list.
    if (isStatic_) {
        vertices_ = {};
        indices_ = {};
        coordinates_ = {};
        colors_ = {};
    }
}

void Polyline::render(GPURenderCommandEncoder &commandEncoder) {
    // Just peeks: uploadVertexData(), called at the end of the build, takes the flag and would
    // skip the upload if it were already cleared. The coordinate test also keeps a static line
    // from being rebuilt from nothing.
    if (peekDirtyVertices(*this) && !coordinates_.empty())
        buildGeometry();
    if (numIndices_ == 0 || !vertexBuffer_ || !indexBuffer_)
        return;
    commandEncoder.setDepthStencilState(renderer_->equalDepthState());
    commandEncoder.setRenderPipelineState(renderer_->polylinePipelineState());
    commandEncoder.setVertexBuffer(vertexBuffer_, 0, 0);
    commandEncoder.setVertexBuffer(renderer_->cameraUniformBuffer(), 0, 1);
    // Passed with each draw, so a new width needs no rebuild.
    commandEncoder.setVertexBytes(&lineWidth_, sizeof(lineWidth_), 2);
    commandEncoder.drawIndexedPrimitives(GPUPrimitiveType::triangle, numIndices_, GPUIndexType::uint32,
                                         indexBuffer_, 0);
    if (extrusionMesh_)
        extrusionMesh_->render(commandEncoder);
}

} // namespace qz
