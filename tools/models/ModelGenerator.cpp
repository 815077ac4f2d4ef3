/*
 * Converts a source mesh into atlas, meshes, mask and the files that hold them. convert does the
 * part both outputs share: it builds the atlas, lays the mesh's uvs into it and draws the mask
 * from the uvs of tinted triangles. writeAircraft marks the tinted triangles first and then
 * derives the coarser levels, normal map and imposter; writeSingle tints nothing and writes one
 * level. The tint flags run parallel to source.triangles throughout, so neither may be reordered
 * alone.
 */
#include "ModelGenerator.h"

#include "ImposterBaker.h"
#include "MeshSimplifier.h"
#include "OBJWriter.h"
#include "SurfaceMaps.h"
#include "TintRegion.h"

#include "PVRTCEncoder.h"
#include "Platform/Image/ImageEncoder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace qz::models {

namespace {

constexpr int MAX_ATLAS_SIZE = 1024, MAX_NORMAL_SIZE = 512, MAX_MASK_SIZE = 256, IMPOSTER_CELL = 128;
// The imposter level stays below this; it is drawn from hundreds of kilometres.
constexpr std::size_t IMPOSTER_TRIANGLES = 300;

// Shares of the first level's triangles kept by levels 1 and 2: large models keep 30 % and 8 %;
// small ones keep more, since markers never shrink below a few dozen pixels and a model of a few
// dozen triangles looks broken even there.
struct LevelTargets {
    double ratio1, ratio2;
};

// Between the bounds the ratios aim at about 600 and 250 triangles. 1000 triangles give 0.6 and
// 0.25, 2000 give 0.3 and 0.125, and from 3125 on both sit at their minimum of 0.3 and 0.08. The
// floor of 1 avoids dividing by zero for an empty mesh.
LevelTargets levelTargets(std::size_t triangles) {
    double n = double(std::max<std::size_t>(triangles, 1));
    return {std::max(0.3, std::min(0.6, 600 / n)), std::max(0.08, std::min(0.3, 250 / n))};
}

// Flat colours get one patch per colour and tint flag; the key carries the flag in its alpha.
Color patchKey(const SourceTriangle &triangle, bool tinted) {
    Color key = triangle.color;
    // The source colour's own alpha is overwritten, so colours differing only in alpha share a
    // patch.
    key[3] = tinted ? 254 : 255;
    return key;
}

// Keys come in order of first appearance, and that position is the patch number in the atlas. The
// atlas and atlasMesh must therefore be given the same source and flags.
std::vector<Color> patchKeys(const SourceMesh &source, const std::vector<bool> &tinted) {
    std::vector<Color> keys;
    for (std::size_t i = 0; i < source.triangles.size(); ++i)
        if (source.triangles[i].image < 0) {
            Color key = patchKey(source.triangles[i], tinted[i]);
            if (std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.push_back(key);
        }
    return keys;
}

// Patches are opaque; the key's alpha only told tinted from plain.
std::vector<Color> patchColors(const SourceMesh &source, const std::vector<bool> &tinted) {
    // Keeps the count and order of the keys, even where a tinted and a plain patch end up with the
    // same colour.
    std::vector<Color> colors = patchKeys(source, tinted);
    for (Color &color : colors)
        color[3] = 255;
    return colors;
}

bool writePNG(const Image &image, const std::string &path) {
    if (ImageEncoder::writePNG(image, path))
        return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

bool writePVR(const Image &image, const std::string &path) {
    std::vector<uint8_t> bytes = PVRTCEncoder::encodePVR(image, 4, true);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    // An empty encoding counts as a failure too, although the file has already been created by
    // then.
    if (!bytes.empty() && file)
        return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

std::vector<Triangle> positions(const SourceMesh &source) {
    std::vector<Triangle> triangles;
    for (const SourceTriangle &t : source.triangles)
        triangles.push_back({t.position[0], t.position[1], t.position[2]});
    return triangles;
}

// One name per triangle, repeats included, so that index i matches entry i of positions.
std::vector<std::string> partNames(const SourceMesh &source) {
    std::vector<std::string> names;
    for (const SourceTriangle &t : source.triangles)
        names.push_back(t.part);
    return names;
}

// Atlas, first level and the mask, shared by both kinds of output.
struct Converted {
    TextureAtlas atlas;
    TriangleMesh mesh;
    Image mask;
};

Converted convert(const SourceMesh &source, const std::vector<bool> &tinted, const std::string &prefix) {
    // The order matters: atlasMesh needs the finished atlas for its uvs and fills tintedUVs, which
    // the mask is then drawn from.
    TextureAtlas atlas(source.images, patchColors(source, tinted), MAX_ATLAS_SIZE);
    std::vector<std::array<Vector2, 3>> tintedUVs;
    TriangleMesh mesh = ModelGenerator::atlasMesh(source, tinted, prefix, atlas, tintedUVs);
    // A quarter of the atlas width within 64...256: 1024 gives 256, 512 gives 128, and 128 gives
    // 32, raised to 64.
    int maskSize = std::clamp(atlas.image().width / 4, 64, MAX_MASK_SIZE);
    Image mask = SurfaceMaps::tintMask(tintedUVs, maskSize);
    return {std::move(atlas), std::move(mesh), std::move(mask)};
}

} // namespace

TriangleMesh ModelGenerator::atlasMesh(const SourceMesh &source, const std::vector<bool> &tinted,
                                       const std::string &prefix, const TextureAtlas &atlas,
                                       std::vector<std::array<Vector2, 3>> &tintedUVs) {
    std::vector<Color> keys = patchKeys(source, tinted);
    TriangleMesh mesh;
    std::string diffuse = prefix + "_Diffuse.png";
    for (std::size_t i = 0; i < source.triangles.size(); ++i) {
        const SourceTriangle &t = source.triangles[i];
        std::array<Vector2, 3> uvs;
        std::string material;
        if (t.image >= 0) {
            // The corners are wrapped together. Wrapping each alone would turn an edge from 0.9 to
            // 1.1 into one from 0.9 to 0.1.
            std::array<Vector2, 3> wrapped = TextureAtlas::wrapTriangle({t.uv[0], t.uv[1], t.uv[2]});
            for (std::size_t k = 0; k < 3; ++k)
                uvs[k] = atlas.imageUV(std::size_t(t.image), wrapped[k]);
            material = prefix + "_Skin" + std::to_string(t.image);
        } else {
            // The search cannot miss, because keys was built from these same triangles and flags.
            std::size_t patch =
                std::size_t(std::find(keys.begin(), keys.end(), patchKey(t, tinted[i])) - keys.begin());
            // All three corners sit on one point of the patch, so the triangle samples a single
            // colour.
            uvs.fill(atlas.colorUV(patch));
            material = prefix + "_Trim";
        }
        // Materials are listed once, in order of first use, and all name the same diffuse file.
        if (std::none_of(mesh.materials.begin(), mesh.materials.end(),
                         [&](const MeshMaterial &m) { return m.name == material; }))
            mesh.materials.push_back({material, diffuse});
        mesh.addTriangle(material, {t.position[0], t.normal[0], uvs[0]}, {t.position[1], t.normal[1], uvs[1]},
                         {t.position[2], t.normal[2], uvs[2]});
        if (tinted[i])
            tintedUVs.push_back(uvs);
    }
    mesh.weld();
    return mesh;
}

bool ModelGenerator::writeAircraft(const SourceMesh &source, const std::string &prefix,
                                   const std::string &folder, Report &report) {
    std::vector<bool> tinted = TintRegion::mark(positions(source), partNames(source));
    Converted converted = convert(source, tinted, prefix);
    const TriangleMesh &lod0 = converted.mesh;
    Bounds bounds = lod0.bounds();
    LevelTargets targets = levelTargets(lod0.triangleCount());
    // Both simplified levels start from lod0 rather than from each other, so their errors do not
    // add up. The last entry is filled in below, since its size depends on level 2.
    std::array<TriangleMesh, 4> lods{lod0,
                                     MeshSimplifier::simplify(lod0, targets.ratio1, 0.002),
                                     MeshSimplifier::simplify(lod0, targets.ratio2, 0.01),
                                     {}};
    MeshMaterial imposter{prefix + "_Imposter", prefix + "_Imposter.png"};
    // Keeps the imposter at no more than half of level 2: 400 triangles there allow 200, and 600
    // or more allow the full 300.
    std::size_t imposterTriangles = std::min(IMPOSTER_TRIANGLES, lods[2].triangleCount() / 2);
    // The bounds are those of lod0 here and in the render call below; different ones would shift
    // the uvs off the pictures.
    lods[3] = ImposterBaker::mesh(MeshSimplifier::coarseTriangles(lod0, imposterTriangles), bounds, imposter);
    report.atlasSize = converted.atlas.image().width;
    bool ok = true;
    for (std::size_t level = 0; level < lods.size(); ++level) {
        report.triangles[level] = lods[level].triangleCount();
        // write stands before ok so that the remaining levels are still written and counted after
        // one fails. The images below stop at the first failure instead.
        ok = OBJWriter::write(lods[level], folder, prefix + "_LOD" + std::to_string(level)) && ok;
    }
    const Image &diffuse = converted.atlas.image();
    return ok && writePNG(diffuse, folder + "/" + prefix + "_Diffuse.png") &&
           writePVR(SurfaceMaps::normalMap(diffuse, MAX_NORMAL_SIZE),
                    folder + "/" + prefix + "_Normal.pvr") &&
           writePVR(converted.mask, folder + "/" + prefix + "_Mask.pvr") &&
           writePNG(ImposterBaker::render(lod0, diffuse, bounds, IMPOSTER_CELL),
                    folder + "/" + prefix + "_Imposter.png");
}

bool ModelGenerator::writeSingle(const SourceMesh &source, const std::string &name, const std::string &folder,
                                 Report &report) {
    // With every flag false no uvs reach the mask, but its file is still written.
    Converted converted = convert(source, std::vector<bool>(source.triangles.size(), false), name);
    report.atlasSize = converted.atlas.image().width;
    report.triangles = {converted.mesh.triangleCount(), 0, 0, 0};
    return OBJWriter::write(converted.mesh, folder, name) &&
           writePNG(converted.atlas.image(), folder + "/" + name + "_Diffuse.png") &&
           writePVR(converted.mask, folder + "/" + name + "_Mask.pvr");
}

} // namespace qz::models
