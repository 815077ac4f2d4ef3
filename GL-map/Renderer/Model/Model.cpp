/*
 * Turns the first object of a model asset into CPU arrays of vertices and 32-bit indices, and
 * later into GPU buffers. Construction does all the loading: the file is found in the engine
 * bundle, its attributes are copied, each submesh with a material appends its indices to one
 * joined list, and tangents and the bounding sphere are derived from the result. The GPU buffers
 * wait for the first draw or upload, triggered by a dirty flag that is read and written under the
 * mutex. The arrays themselves are filled outside that lock.
 */
#include "Renderer/Model/Model.h"

#include "Map.h"
#include "MapRenderer.h"
#include "Math/Intersection/BoundingSphere.h"
#include "Platform/Bundle.h"
#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Platform/ModelIO/ModelAsset.h"
#include "Platform/QZMapView.h"
#include "Renderer/Model/ModelMesh.h"
#include "Renderer/Texture.h"
#include "Renderer/TextureCache.h"
#include "Support/Log.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

namespace qz {

namespace {

// Called from the constructor's initializer list, so a map without a renderer stops the program
// before the Mesh base receives a null pointer.
MapRenderer *rendererOf(Map &map) {
    if (!map.renderer())
        qzFatalError("Model needs the map's renderer");
    return map.renderer();
}

// The path is made absolute first, so a relative one resolves against the current directory.
// Nothing is percent-encoded.
std::string fileURL(const std::filesystem::path &path) {
    return "file://" + std::filesystem::absolute(path).string();
}

std::shared_ptr<Texture> cachedTexture(MapRenderer &renderer, const std::filesystem::path &path) {
    return renderer.textureCache()->texture(fileURL(path));
}

// Vertex i's value of a float attribute, or nothing when its record lies outside its buffer.
bool readAttribute(const ModelAssetMesh &mesh, const ModelAssetMesh::Attribute &attribute, std::size_t i,
                   float *out, std::size_t count) {
    // A failed read leaves `out` untouched, so the vertex keeps its initial value. Extra
    // components are fine: a four-component position is read as three.
    if (attribute.bufferIndex >= mesh.vertexBuffers.size() || attribute.componentCount < count)
        return false;
    const ModelAssetMesh::VertexBuffer &buffer = mesh.vertexBuffers[attribute.bufferIndex];
    // With offset 12 and stride 32, vertex 2 starts at byte 12 + 2 * 32 = 76, and reading three
    // floats needs a buffer of at least 88 bytes.
    const std::size_t at = attribute.offset + i * buffer.stride;
    if (at + count * sizeof(float) > buffer.bytes.size())
        return false;
    // Copied bytewise because a record in a byte buffer need not be aligned for float.
    std::memcpy(out, buffer.bytes.data() + at, count * sizeof(float));
    return true;
}

// Widens one index in native byte order. Any width other than 1 or 2 is read as 4 bytes, so the
// caller must reject unsupported widths first.
std::uint32_t readIndex(const std::uint8_t *bytes, std::size_t width) {
    if (width == 1)
        return *bytes;
    if (width == 2) {
        std::uint16_t value;
        std::memcpy(&value, bytes, 2);
        return value;
    }
    std::uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

// Below this the accumulated tangent has no direction worth keeping.
constexpr double TANGENT_EPSILON = 1e-12;

// A unit vector perpendicular to `n`, or +X when `n` is zero.
Vector3 perpendicularTo(const Vector3 &n) {
    // Expects a unit `n`. X is projected off `n` unless the two are nearly parallel, where the
    // remainder would be too short to normalize well; then Y is used. For n = (0.8, 0.6, 0) the
    // remainder is (0.36, -0.48, 0), which normalizes to (0.6, -0.8, 0).
    const Vector3 axis = std::abs(n.x) < 0.9 ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    const Vector3 t = axis - n * n.dot(axis);
    return t.length() > 0 ? t.normalized() : Vector3(1, 0, 0);
}

Vector3 vectorOf(const Float3 &f) {
    return Vector3(f.x, f.y, f.z);
}

} // namespace

Model::Model(std::string name, std::string type, std::string diffuse, std::optional<std::string> normal,
             std::optional<std::string> mask, QZMapView &mapView, bool imposter, double minLODDistance)
    : Model(std::move(name), std::move(type), std::move(diffuse), std::move(normal), std::move(mask),
            mapView.map(), imposter, minLODDistance) {}

// The hash is taken from the member name_, since the parameter has been moved from by then; this
// relies on name_ being declared before hashValue_. Loading runs in the body because it reads
// normal_ and mask_.
Model::Model(std::string name, std::string type, std::string diffuse, std::optional<std::string> normal,
             std::optional<std::string> mask, Map &map, bool imposter, double minLODDistance)
    : Mesh(rendererOf(map)), map_(map), name_(std::move(name)), hashValue_(std::hash<std::string>{}(name_)),
      imposter_(imposter), diffuse_(std::move(diffuse)), normal_(std::move(normal)), mask_(std::move(mask)),
      minLODDistance_(minLODDistance) {
    load(type);
}

void Model::load(const std::string &type) {
    const auto url = Bundle::engine().url(name_, type);
    if (!url)
        qzFatalError("Unable to find model with name: " + name_);
    std::string error;
    auto asset = ModelAsset::load(*url, error);
    // An asset that parses but holds no objects is as fatal as a failed parse, though it may come
    // without an error text to log.
    if (!asset || asset->objects.empty()) {
        if (!error.empty())
            qzLog(url->string() + ": " + error);
        qzFatalError("Failed to load asset with URL: " + fileURL(*url));
    }
    generateGLVertices(asset->objects.front());
}

void Model::generateGLVertices(const ModelAssetMesh &mesh) {
    // Every vertex starts from ModelVertex{}, which is what remains for attributes the file lacks.
    vertices_.assign(mesh.vertexCount, ModelVertex{});
    indices_.clear();
    submeshes_.clear();
    submeshIndexOffsets_.clear();
    for (const ModelAssetMesh::Attribute &attribute : mesh.attributes) {
        for (std::size_t i = 0; i < mesh.vertexCount; ++i) {
            ModelVertex &vertex = vertices_[i];
            if (attribute.name == "position")
                readAttribute(mesh, attribute, i, &vertex.position.x, 3);
            else if (attribute.name == "normal")
                readAttribute(mesh, attribute, i, &vertex.normal.x, 3);
            else if (attribute.name == "tangent")
                readAttribute(mesh, attribute, i, &vertex.tangent.x, 3);
            else if (attribute.name == "textureCoordinate")
                readAttribute(mesh, attribute, i, &vertex.uv.x, 2);
        }
    }

    const Bundle &bundle = Bundle::engine();
    for (const ModelAssetMesh::Submesh &submesh : mesh.submeshes) {
        if (!submesh.material)
            continue;
        // The base colour names a file with a three-letter extension, looked up in the bundle.
        const std::optional<std::string> &baseColor = submesh.material->baseColor;
        // Five characters are the least that hold a name, a dot and the extension. "hull.png"
        // splits into "hull" and "png".
        if (!baseColor || baseColor->size() < 5)
            qzFatalError("Failed to load diffuse texture");
        const auto diffuseURL =
            bundle.url(baseColor->substr(0, baseColor->size() - 4), baseColor->substr(baseColor->size() - 3));
        if (!diffuseURL)
            qzFatalError("Failed to load diffuse texture");
        auto diffuseTexture = cachedTexture(*renderer_, *diffuseURL);
        if (!diffuseTexture)
            qzFatalError("Failed to load diffuse texture with path: " + fileURL(*diffuseURL));

        std::shared_ptr<Texture> normalTexture;
        // The normal map and mask are named on the model, so all its submeshes use the same ones.
        // A named normal map must exist in the bundle.
        if (normal_) {
            const auto normalURL = bundle.url(*normal_, "pvr");
            if (!normalURL)
                qzFatalError("Failed to find normal map");
            normalTexture = cachedTexture(*renderer_, *normalURL);
        }
        std::shared_ptr<Texture> maskTexture;
        // A mask that is not found leaves the pointer null and loading goes on.
        if (mask_)
            if (const auto maskURL = bundle.url(*mask_, "pvr"))
                maskTexture = cachedTexture(*renderer_, *maskURL);

        const std::size_t width = submesh.indexWidth;
        // Checked before the division below, which a width of zero would break.
        if (width != 1 && width != 2 && width != 4)
            qzFatalError("Unsupported index type of model " + name_);
        const std::size_t start = indices_.size();
        const std::size_t count = submesh.indexBuffer.size() / width;
        // This offset is in bytes while ModelMesh gets `start` in indices: a submesh starting at
        // index 300 is stored here as 1200. Both lists grow together, so entry i describes submesh
        // i.
        submeshIndexOffsets_.push_back({start * sizeof(std::uint32_t), count});
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t index = readIndex(submesh.indexBuffer.data() + i * width, width);
            // The tangent pass uses these values to subscript vertices_ unchecked, so none may be
            // out of range.
            if (index >= mesh.vertexCount)
                qzFatalError("Model " + name_ + " has an index past its vertices");
            indices_.push_back(index);
        }
        submeshes_.push_back(std::make_shared<ModelMesh>(std::move(diffuseTexture), std::move(normalTexture),
                                                         std::move(maskTexture), start, count));
    }

    // Needs the joined indices of all submeshes, so it runs after the loop.
    generateTangentsAndBitangents();

    std::vector<Vector3> positions;
    positions.reserve(vertices_.size());
    for (const ModelVertex &vertex : vertices_)
        positions.push_back(vectorOf(vertex.position));
    setBoundingSphere(BoundingSphere(positions));
    // Set last, once the arrays are complete, so that the next upload builds buffers from them.
    mutex().sync([this] { dirtyVertices_ = true; });
}

// Replaces every vertex's tangent, including one read from the file, with the sum over the
// triangles that share the vertex, made perpendicular to its normal.
void Model::generateTangentsAndBitangents() {
    std::vector<Vector3> tangents(vertices_.size());
    std::vector<Vector3> bitangents(vertices_.size());
    // Triples are taken from the joined list, which relies on each submesh holding a multiple of
    // three indices. Adding to i rather than subtracting from the size keeps an empty list from
    // wrapping around.
    for (std::size_t i = 0; i + 2 < indices_.size(); i += 3) {
        const std::uint32_t ia = indices_[i], ib = indices_[i + 1], ic = indices_[i + 2];
        const ModelVertex &a = vertices_[ia], &b = vertices_[ib], &c = vertices_[ic];
        const Vector3 e = vectorOf(b.position) - vectorOf(a.position);
        const Vector3 g = vectorOf(c.position) - vectorOf(a.position);
        const double su = b.uv.x - a.uv.x, sv = b.uv.y - a.uv.y;
        const double tu = c.uv.x - a.uv.x, tv = c.uv.y - a.uv.y;
        const double determinant = su * tv - tu * sv;
        // A triangle without texture extent has no tangent direction to give.
        if (determinant == 0)
            continue;
        const double r = 1 / determinant;
        // Solves for the change of position per unit of u. With UV edges (0.5, 0) and (0, 0.5) the
        // determinant is 0.25 and r is 4, so the tangent is e * 0.5 * 4 = 2e.
        const Vector3 tangent = (e * tv - g * sv) * r;
        const Vector3 bitangent = (g * su - e * tu) * r;
        for (std::uint32_t corner : {ia, ib, ic}) {
            // Summed without normalizing, so triangles with longer tangents weigh more.
            tangents[corner] = tangents[corner] + tangent;
            bitangents[corner] = bitangents[corner] + bitangent;
        }
    }
    for (std::size_t i = 0; i < vertices_.size(); ++i) {
        ModelVertex &vertex = vertices_[i];
        // The projection below is only correct for a unit normal.
        const Vector3 n = vectorOf(vertex.normal).normalized();
        vertex.normal = n.simd();
        // Gram-Schmidt: the accumulated tangent made perpendicular to the normal. Faces of one flat
        // colour have no texture direction; any perpendicular serves them, but a zero tangent would
        // turn the normal-mapped shading into non-numbers.
        Vector3 t = tangents[i] - n * n.dot(tangents[i]);
        // Written as a negated comparison so that a NaN length also takes the fallback.
        if (!(t.length() > TANGENT_EPSILON))
            t = perpendicularTo(n);
        vertex.tangent = t.normalized().simd();
    }
}

void Model::uploadVertexData() {
    // The flag is taken and cleared in one locked step, so a change marked after this point
    // triggers another upload on the next call.
    const bool dirty = mutex().sync([this] { return std::exchange(dirtyVertices_, false); });
    if (!dirty)
        return;
    if (!renderer_)
        qzFatalError("Model needs the map's renderer");
    GPUDevice &device = *renderer_->device();
    vertexBuffer_ = device.newBuffer(vertices_.data(), vertices_.size() * sizeof(ModelVertex), "Vertices");
    indexBuffer_ = device.newBuffer(indices_.data(), indices_.size() * sizeof(std::uint32_t), "Indices");
    if (!vertexBuffer_ || !indexBuffer_)
        qzFatalError("Failed to create the buffers of model " + name_);
}

void Model::render(GPURenderCommandEncoder &commandEncoder) {
    // Comes first because the buffers bound below may not exist before the first draw.
    uploadVertexData();
    if (indices_.empty())
        return;
    commandEncoder.setVertexBuffer(vertexBuffer_, 0, 0);
    commandEncoder.setVertexBuffer(renderer_->cameraUniformBuffer(), 0, 1);
    commandEncoder.drawIndexedPrimitives(GPUPrimitiveType::triangle, indices_.size(), GPUIndexType::uint32,
                                         indexBuffer_, 0);
}

} // namespace qz
