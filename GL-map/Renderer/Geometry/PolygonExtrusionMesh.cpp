/*
 * Collects polygons into two sets of vertex and index lists, one for prisms with walls and one for
 * flat areas, and draws each set with a single call. addSubmesh() picks the set, appends faces and
 * walls on the CPU and marks the mesh dirty. The next render() uploads the lists and then draws
 * the prisms before the flat areas. Submeshes accumulate, so an upload sends the earlier ones
 * again along with the new one.
 */
#include "Renderer/Geometry/PolygonExtrusionMesh.h"

#include "MapRenderer.h"
#include "Math/Intersection/BoundingSphere.h"
#include "Math/Projection.h"
#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Platform/QZMapView.h"
#include "Renderer/Geometry/GeometryMeshSupport.h"

namespace qz {

namespace {

// The position goes in as a high and a low part, the form writeHighLow() gives; the normal and
// colour are stored once.
PolygonMeshVertex makeVertex(const Vector3 &position, const Vector3 &normal, const Vector4 &color) {
    PolygonMeshVertex vertex;
    writeHighLow(position, vertex.positionHigh, vertex.positionLow);
    vertex.normal = normal.simd();
    vertex.color = color.simd();
    return vertex;
}

// Gives null for an empty list, which happens when each triangle of an outline was dropped;
// render() tests for it before drawing.
std::shared_ptr<GPUBuffer> bufferOf(GPUDevice &device, const void *bytes, std::size_t length,
                                    const char *label) {
    return length == 0 ? nullptr : device.newBuffer(bytes, length, label);
}

} // namespace

// The map and projection are held by reference and must outlive the mesh, since addSubmesh()
// projects points at any later time.
PolygonExtrusionMesh::PolygonExtrusionMesh(Map &map, const Projection &projection)
    : Mesh(requireRenderer(map)), map_(map), projection_(projection) {
    setCullingDisabled(true);
}

PolygonExtrusionMesh::PolygonExtrusionMesh(QZMapView &mapView, const Projection &projection)
    : PolygonExtrusionMesh(mapView.map(), projection) {}

void PolygonExtrusionMesh::appendFace(const PolygonExtrusionGeometry &geometry, double height,
                                      std::vector<PolygonMeshVertex> &vertices,
                                      std::vector<std::uint32_t> &indices,
                                      std::vector<Vector3> *positions) const {
    // Submeshes share one list, so outline indices are shifted past the vertices already there:
    // after 8 vertices, index 2 becomes 10.
    const auto offset = static_cast<std::uint32_t>(vertices.size());
    std::vector<Vector3> face;
    face.reserve(geometry.coordinates.size());
    for (const LatLon &point : geometry.coordinates) {
        const Vector3 position = projection_.latLonToWorldPosition(point, height * METER_SCALE);
        face.push_back(position);
        // The normal points away from the globe's centre for top and base alike, so both faces are
        // lit as ground seen from above.
        vertices.push_back(makeVertex(position, position.normalized(), geometry.color));
    }
    const std::size_t count = face.size();
    // One or two leftover indices at the end are ignored: 7 indices give two triangles. Writing t
    // + 2 < size also keeps an empty list from wrapping below zero.
    for (std::size_t t = 0; t + 2 < geometry.indices.size(); t += 3) {
        std::uint32_t a = geometry.indices[t], b = geometry.indices[t + 1], c = geometry.indices[t + 2];
        // The indices come from data files: a triangle that points outside the outline is dropped.
        if (a >= count || b >= count || c >= count)
            continue;
        // Back faces are culled, so each triangle turns its front to the sky whatever the data's winding.
        if ((face[b] - face[a]).cross(face[c] - face[a]).dot(face[a]) < 0)
            std::swap(b, c);
        indices.insert(indices.end(), {offset + a, offset + b, offset + c});
    }
    if (positions)
        *positions = std::move(face);
}

// Adds two vertices per outline point, the upper at offset + 2k and the lower right after it. The
// index loop below relies on that pairing.
void PolygonExtrusionMesh::appendWalls(const PolygonExtrusionGeometry &geometry, double top, double base) {
    const auto offset = static_cast<std::uint32_t>(vertices_.size());
    const auto &points = geometry.coordinates;
    const std::size_t count = points.size();
    for (std::size_t k = 0; k < count; ++k) {
        const Vector3 high = projection_.latLonToWorldPosition(points[k], top * METER_SCALE);
        const Vector3 low = projection_.latLonToWorldPosition(points[k], base * METER_SCALE);
        // Faces out of the wall segment that starts here (the last point uses the segment that ends here).
        const std::size_t from = k + 1 < count ? k : (k > 0 ? k - 1 : k);
        // With four points, point 0 takes segment 0-1 and point 3 takes segment 2-3. A single
        // point gives from == to, hence a zero direction.
        const std::size_t to = k + 1 < count ? k + 1 : k;
        const Vector3 along = projection_.latLonToWorldPosition(points[to], top * METER_SCALE) -
                              projection_.latLonToWorldPosition(points[from], top * METER_SCALE);
        // Perpendicular to both the segment and the local up direction. Its side depends on the
        // order of the outline: reversing the points flips it.
        const Vector3 outward = along.cross(high);
        // A wall of one point, or of a repeated point, has no direction of its own.
        const Vector3 normal = outward.lengthSquared() > 0 ? outward.normalized() : high.normalized();
        vertices_.push_back(makeVertex(high, normal, geometry.color));
        vertices_.push_back(makeVertex(low, normal, geometry.color));
    }
    // Joins neighbouring points without linking last to first. A square closed by repeating its
    // first point has 5 points, giving 10 vertices and 4 wall segments.
    for (std::size_t k = 0; k + 1 < count; ++k) {
        const std::uint32_t i = offset + 2 * static_cast<std::uint32_t>(k);
        // Two triangles per segment, each listed in both windings, so the wall stays visible from
        // either side while back faces are culled.
        indices_.insert(indices_.end(),
                        {i + 1, i, i + 2, i + 2, i + 1, i + 3, i + 2, i, i + 1, i + 3, i + 1, i + 2});
    }
}

// A top of 30 with no base gives one face and walls down to 0. Equal heights count as flat and get
// no walls, and with neither height set nothing is appended.
void PolygonExtrusionMesh::addSubmesh(const PolygonExtrusionGeometry &geometry) {
    const double top = geometry.topHeight.value_or(0);
    const double base = geometry.baseHeight.value_or(0);
    const bool extruded = top != base;
    auto &targetVertices = extruded ? vertices_ : flatVertices_;
    auto &targetIndices = extruded ? indices_ : flatIndices_;

    std::vector<Vector3> topPositions;
    if (geometry.topHeight)
        appendFace(geometry, *geometry.topHeight, targetVertices, targetIndices, &topPositions);
    if (geometry.baseHeight)
        appendFace(geometry, *geometry.baseHeight, targetVertices, targetIndices, nullptr);
    if (extruded)
        appendWalls(geometry, top, base);

    // Each call replaces the sphere with one around its own top face, or a default one without a
    // top. This does not limit drawing, because the constructor turned culling off.
    setBoundingSphere(topPositions.empty() ? BoundingSphere() : BoundingSphere(topPositions));
    markVerticesDirty(*this);
}

void PolygonExtrusionMesh::uploadVertexData() {
    // Taking the flag clears it, so frames without a new submesh upload nothing.
    if (!takeDirtyVertices(*this) || !renderer_)
        return;
    GPUDevice &device = *renderer_->device();
    if (!vertices_.empty()) {
        vertexBuffer_ = bufferOf(device, vertices_.data(), vertices_.size() * sizeof(PolygonMeshVertex),
                                 "Polygon Extrusion (Vertices)");
        indexBuffer_ = bufferOf(device, indices_.data(), indices_.size() * sizeof(std::uint32_t),
                                "Polygon Extrusion (Indices)");
    }
    if (!flatVertices_.empty()) {
        flatVertexBuffer_ =
            bufferOf(device, flatVertices_.data(), flatVertices_.size() * sizeof(PolygonMeshVertex),
                     "Polygon Extrusion (Flat Vertices)");
        flatIndexBuffer_ = bufferOf(device, flatIndices_.data(), flatIndices_.size() * sizeof(std::uint32_t),
                                    "Polygon Extrusion (Flat Indices)");
    }
}

void PolygonExtrusionMesh::render(GPURenderCommandEncoder &commandEncoder) {
    uploadVertexData();
    auto draw = [this, &commandEncoder](const std::shared_ptr<GPUBuffer> &vertices,
                                        const std::shared_ptr<GPUBuffer> &indices, std::size_t count) {
        commandEncoder.setRenderPipelineState(renderer_->polygonPipelineState());
        commandEncoder.setVertexBuffer(vertices, 0, 0);
        commandEncoder.setVertexBuffer(renderer_->cameraUniformBuffer(), 0, 1);
        commandEncoder.setFragmentBuffer(renderer_->cameraUniformBuffer(), 0, 0);
        commandEncoder.drawIndexedPrimitives(GPUPrimitiveType::triangle, count, GPUIndexType::uint32, indices,
                                             0);
    };
    // No depth state is set for the prisms: they use the one in force, which is why the flat pass
    // below puts the default back.
    if (!indices_.empty() && vertexBuffer_ && indexBuffer_)
        draw(vertexBuffer_, indexBuffer_, indices_.size());
    if (!flatIndices_.empty() && flatVertexBuffer_ && flatIndexBuffer_) {
        commandEncoder.setDepthStencilState(renderer_->noDepthWriteState());
        draw(flatVertexBuffer_, flatIndexBuffer_, flatIndices_.size());
        commandEncoder.setDepthStencilState(renderer_->defaultDepthState());
    }
}

} // namespace qz
