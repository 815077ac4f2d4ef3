#pragma once

#include "TriangleMesh.h"

#include <string>

namespace qz::models {

// Writes a mesh as `<name>.obj` and `<name>.mtl` in a folder: one object, one `usemtl` group per
// submesh, each material with a white base colour and its texture as `map_Kd`.
class OBJWriter {
public:
    static std::string objText(const TriangleMesh &mesh, const std::string &name);
    static std::string mtlText(const TriangleMesh &mesh);
    // False (with a message on stderr) when a file cannot be written.
    static bool write(const TriangleMesh &mesh, const std::string &folder, const std::string &name);
};

} // namespace qz::models
