// Aircraft model files read at run time: any bytes as an OBJ file, and what follows a line "---"
// as the MTL file it may name ("mtllib m.mtl"). What is read must index its own vertices.
#include "FuzzFiles.h"
#include "Platform/ModelIO/ModelAsset.h"

#include <cstring>

namespace {

std::size_t indexAt(const qz::ModelAssetMesh::Submesh &submesh, std::size_t i) {
    std::uint32_t index = 0;
    std::memcpy(&index, submesh.indexBuffer.data() + i * submesh.indexWidth, submesh.indexWidth);
    return index;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto split = text.find("\n---\n");
    qzfuzz::writeFile("m.mtl", split == std::string_view::npos ? std::string_view() : text.substr(split + 5));
    const auto model = qzfuzz::writeFile("model.obj", text.substr(0, split));
    std::string error;
    const auto asset = qz::ModelAsset::load(model, error);
    if (!asset)
        return 0;
    for (const auto &mesh : asset->objects) {
        for (const auto &buffer : mesh.vertexBuffers)
            if (buffer.bytes.size() != buffer.stride * mesh.vertexCount)
                __builtin_trap();
        for (const auto &submesh : mesh.submeshes) {
            if (submesh.indexWidth != 1 && submesh.indexWidth != 2 && submesh.indexWidth != 4)
                __builtin_trap();
            for (std::size_t i = 0; i < submesh.indexBuffer.size() / submesh.indexWidth; ++i)
                if (indexAt(submesh, i) >= mesh.vertexCount)
                    __builtin_trap();
        }
    }
    return 0;
}
