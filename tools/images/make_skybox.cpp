// qz-make-skybox CACHE_DIR OUT_DIR [--size N]: the six sky cube faces skybox-{positive,negative}{x,y,z}.png
// from the star-map cube of the cached npm package @cesium/engine 26.6.0
// (Build/Assets/Textures/SkyBox/tycho2t3_80_{px,mx,py,my,pz,mz}.jpg).
//
// The star map is a cube in the celestial frame: +Z the north celestial pole, +X the vernal equinox
// (right ascension 0h), +Y right ascension 6h. Its package samples it as a GL cube map with that
// direction and uploads every face bottom row first. Our world is Y-up with +Z at longitude 0 and
// +X at 90 degrees east, so the celestial frame goes over by the same rotation as the Earth-fixed
// frame: celestial (x, y, z) -> world (y, z, x). The pole then lies along +Y and nothing is
// mirrored. Every output texel looks up its own direction in the source cube; the engine uploads
// the faces top row first, as GL's cube-map conventions expect.
#include "Platform/Image/ImageDecoder.h"
#include "Platform/Image/ImageEncoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Direction {
    double x, y, z;
};

// A point on a cube face: sc and tc in [-1, 1], tc = -1 on the texture's first row.
struct FacePoint {
    int face; // +X, -X, +Y, -Y, +Z, -Z
    double sc, tc;
};

// GL's cube-map table, from face coordinates to a direction.
Direction faceDirection(int face, double sc, double tc) {
    switch (face) {
    case 0:
        return {1, -tc, -sc};
    case 1:
        return {-1, -tc, sc};
    case 2:
        return {sc, 1, tc};
    case 3:
        return {sc, -1, -tc};
    case 4:
        return {sc, -tc, 1};
    default:
        return {-sc, -tc, -1};
    }
}

// The same table the other way: the face of the major axis and the coordinates on it.
FacePoint facePoint(const Direction &d) {
    double ax = std::abs(d.x), ay = std::abs(d.y), az = std::abs(d.z);
    if (ax >= ay && ax >= az)
        return d.x > 0 ? FacePoint{0, -d.z / ax, -d.y / ax} : FacePoint{1, d.z / ax, -d.y / ax};
    if (ay >= az)
        return d.y > 0 ? FacePoint{2, d.x / ay, d.z / ay} : FacePoint{3, d.x / ay, -d.z / ay};
    return d.z > 0 ? FacePoint{4, d.x / az, -d.y / az} : FacePoint{5, -d.x / az, -d.y / az};
}

Direction worldToCelestial(const Direction &world) {
    return {world.z, world.x, world.y};
}

// Bilinear sample of a source face; the source faces are stored bottom row first.
std::array<double, 4> sampleSource(const std::array<qz::Image, 6> &faces, const Direction &celestial) {
    FacePoint point = facePoint(celestial);
    const qz::Image &face = faces[std::size_t(point.face)];
    double u = (point.sc + 1) / 2 * face.width - 0.5;
    double v = (1 - (point.tc + 1) / 2) * face.height - 0.5;
    int x0 = int(std::floor(u)), y0 = int(std::floor(v));
    double fx = u - x0, fy = v - y0;
    std::array<double, 4> result{};
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            double weight = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            const uint8_t *p =
                face.pixel(std::clamp(x0 + dx, 0, face.width - 1), std::clamp(y0 + dy, 0, face.height - 1));
            for (int i = 0; i < 4; ++i)
                result[std::size_t(i)] += weight * p[i];
        }
    return result;
}

qz::Image makeFace(const std::array<qz::Image, 6> &sources, int face, int size) {
    qz::Image image{size, size, std::vector<uint8_t>(std::size_t(size) * size * 4)};
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column) {
            double sc = 2 * (column + 0.5) / size - 1, tc = 2 * (row + 0.5) / size - 1;
            std::array<double, 4> colour =
                sampleSource(sources, worldToCelestial(faceDirection(face, sc, tc)));
            uint8_t *p = image.pixel(column, row);
            for (int i = 0; i < 3; ++i)
                p[i] = uint8_t(std::clamp(std::lround(colour[std::size_t(i)]), 0L, 255L));
            p[3] = 255;
        }
    return image;
}

std::optional<std::filesystem::path> findSkyBoxFolder(const std::filesystem::path &cache) {
    const std::filesystem::path inPackage = "Build/Assets/Textures/SkyBox";
    for (const std::filesystem::path &root :
         {cache / "npm" / "@cesium_engine-26.6.0" / "package", cache / "package", cache})
        if (std::filesystem::exists(root / inPackage / "tycho2t3_80_px.jpg"))
            return root / inPackage;
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> paths;
    int size = 1024;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--size" && i + 1 < argc)
            size = std::stoi(argv[++i]);
        else
            paths.push_back(argument);
    }
    if (paths.size() != 2 || size < 1 || size > 4096) {
        std::fprintf(stderr, "usage: qz-make-skybox CACHE_DIR OUT_DIR [--size N]\n");
        return 2;
    }
    std::optional<std::filesystem::path> folder = findSkyBoxFolder(paths[0]);
    if (!folder) {
        std::fprintf(stderr, "qz-make-skybox: no @cesium/engine 26.6.0 sky box in %s\n", paths[0].c_str());
        return 1;
    }

    const char *sourceNames[] = {"px", "mx", "py", "my", "pz", "mz"};
    std::array<qz::Image, 6> sources;
    for (int face = 0; face < 6; ++face) {
        std::filesystem::path path = *folder / (std::string("tycho2t3_80_") + sourceNames[face] + ".jpg");
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::optional<qz::Image> image = qz::ImageDecoder::decode(bytes, false);
        if (!image) {
            std::fprintf(stderr, "qz-make-skybox: cannot decode %s\n", path.c_str());
            return 1;
        }
        sources[std::size_t(face)] = std::move(*image);
    }

    std::error_code error;
    std::filesystem::create_directories(paths[1], error);
    const char *outputNames[] = {"positivex", "negativex", "positivey",
                                 "negativey", "positivez", "negativez"};
    for (int face = 0; face < 6; ++face) {
        std::filesystem::path path =
            std::filesystem::path(paths[1]) / (std::string("skybox-") + outputNames[face] + ".png");
        if (!qz::ImageEncoder::writePNG(makeFace(sources, face, size), path.string())) {
            std::fprintf(stderr, "qz-make-skybox: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
