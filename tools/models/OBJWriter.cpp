/*
 * Turns an indexed mesh into Wavefront OBJ and MTL text and saves the pair side by side. Both
 * texts are built in memory first and then handed to one file helper. The two files are tied
 * together by name: the OBJ text refers to the MTL file without a folder, and its groups use the
 * material names that the MTL text defines.
 */
#include "OBJWriter.h"

#include <cstdio>
#include <fstream>

namespace qz::models {

namespace {

// The formatted line must fit the buffer, since n is the length snprintf wanted, not what it
// stored.
template <typename... Values>
void appendf(std::string &out, const char *format, Values... values) {
    char line[128];
    int n = std::snprintf(line, sizeof line, format, values...);
    out.append(line, std::size_t(n));
}

bool writeFile(const std::string &path, const std::string &text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

std::string OBJWriter::objText(const TriangleMesh &mesh, const std::string &name) {
    std::string out = "mtllib " + name + ".mtl\no " + name + "\n";
    for (const MeshVertex &v : mesh.vertices)
        appendf(out, "v %.5g %.5g %.5g\n", v.position.x, v.position.y, v.position.z);
    for (const MeshVertex &v : mesh.vertices)
        appendf(out, "vt %.6g %.6g\n", v.uv.x, v.uv.y);
    for (const MeshVertex &v : mesh.vertices)
        appendf(out, "vn %.4g %.4g %.4g\n", v.normal.x, v.normal.y, v.normal.z);
    for (const Submesh &submesh : mesh.submeshes) {
        out += "usemtl " + submesh.material + "\n";
        // Indices left over after the last full triple are dropped; i + 2 also keeps an empty list
        // from underflowing.
        for (std::size_t i = 0; i + 2 < submesh.indices.size(); i += 3) {
            out += "f";
            for (std::size_t k = 0; k < 3; ++k) {
                // OBJ counts from 1, so index 7 becomes 8/8/8; one number serves all three because
                // positions, uvs and normals are listed in the same vertex order.
                std::string index = std::to_string(submesh.indices[i + k] + 1);
                out += " " + index + "/" + index + "/" + index;
            }
            out += "\n";
        }
    }
    return out;
}

std::string OBJWriter::mtlText(const TriangleMesh &mesh) {
    std::string out;
    for (const MeshMaterial &material : mesh.materials)
        out += "newmtl " + material.name + "\nKd 1 1 1\nmap_Kd " + material.diffuseTexture + "\n";
    return out;
}

bool OBJWriter::write(const TriangleMesh &mesh, const std::string &folder, const std::string &name) {
    return writeFile(folder + "/" + name + ".obj", objText(mesh, name)) &&
           writeFile(folder + "/" + name + ".mtl", mtlText(mesh));
}

} // namespace qz::models
