#pragma once

#include "Math/Vector2.h"
#include "Math/Vector3.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::models {

struct ACMaterial {
    std::string name;
    Vector3 rgb{1, 1, 1};
    double transparency = 0;
};

struct ACSurface {
    unsigned flags = 0; // low nibble: 0 polygon, 1 closed line, 2 line; 0x10 smooth, 0x20 two-sided
    int material = 0;
    std::vector<int> refs;
    std::vector<Vector2> uvs;

    bool isPolygon() const { return (flags & 0xF) == 0; }
    bool isSmooth() const { return (flags & 0x10) != 0; }
    bool isTwoSided() const { return (flags & 0x20) != 0; }
};

// One object of the file with its vertices already moved by its own and its parents' transforms.
struct ACObject {
    std::string name;
    std::string texture;
    Vector2 texrep{1, 1};
    Vector2 texoff{0, 0};
    double crease = 61; // degrees
    std::vector<Vector3> vertices;
    std::vector<ACSurface> surfaces;
};

struct ACModel {
    std::vector<ACMaterial> materials;
    std::vector<ACObject> objects;
};

// A triangle in the file's frame; uv already has the object's texrep and texoff applied.
struct ACTriangle {
    std::size_t object = 0;
    int material = 0;
    Vector3 position[3];
    Vector3 normal[3];
    Vector2 uv[3];
};

// Reads AC3D text files (objects, materials, polygons; lines are skipped). A malformed file gives
// an error naming the file and line.
class AC3DReader {
public:
    struct Result {
        std::optional<ACModel> model;
        std::string error;
    };

    static Result read(const std::string &path);
    static Result parse(std::string_view text, const std::string &fileName);

    // Polygons as triangles (ear clipping, so concave outlines stay inside), with normals smoothed
    // across edges flatter than the object's crease angle; two-sided polygons get a back face too.
    static std::vector<ACTriangle> triangulate(const ACModel &model);
};

} // namespace qz::models
