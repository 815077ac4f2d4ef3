/*
 * Generates a complete set of model files from a toy airliner and reads them back with independent
 * loaders. The mask is decoded first because the finest level's vertices are then looked up in it
 * through their own texture coordinates, which tests geometry, unwrapping and painting together.
 * Each level is also compared with the one before it for triangle count and checked for the
 * texture it names.
 */
#include "ModelGenerator.h"

#include "ShapeBuilder.h"

#include "Platform/Image/ImageDecoder.h"
#include "Platform/Image/PVRTCDecoder.h"
#include "Platform/Image/PVRTexture.h"

#include <gtest/gtest.h>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace qz;
using namespace qz::models;

namespace {

constexpr Color WHITE{240, 240, 240, 255}, GREY{128, 128, 128, 255};

// A small airliner of flat-coloured solids, nose at -Z: fuselage, wing, tail fin, two engine pods.
SourceMesh toyAircraft() {
    std::vector<ShapeBuilder::Section> fuselage;
    for (int i = 0; i <= 30; ++i) {
        // Tapers both ends: the factor is 0.1 at the tips and reaches 1 at 5.4 m from them, as 5.4
        // / 6 + 0.1 = 1.
        double z = -20 + 40.0 * i / 30, taper = std::min(1.0, std::min(z + 20, 20 - z) / 6 + 0.1);
        fuselage.push_back({z, 0, 2 * taper, 2 * taper});
    }
    ShapeBuilder b("fuselage");
    b.loft(fuselage, WHITE);
    b.setPart("wing");
    b.box({0, -1, 2}, {17, 0.3, 3}, GREY);
    b.setPart("fin");
    b.box({0, 5, 16}, {0.2, 3.5, 2.5}, WHITE);
    SourceMesh mesh = b.take();
    // A loft section has no x of its own, so each pod is built on the centre line and its
    // triangles are then shifted sideways.
    for (double x : {-7.0, 7.0}) {
        ShapeBuilder pod("pod");
        pod.loft({{-6, -2.5, 1, 1}, {-5, -2.5, 1.1, 1.1}, {-1, -2.5, 1.1, 1.1}, {0, -2.5, 0.8, 0.8}}, WHITE);
        for (SourceTriangle t : pod.take().triangles) {
            for (Vector3 &p : t.position)
                p.x += x;
            mesh.triangles.push_back(t);
        }
    }
    return mesh;
}

// A file that cannot be opened gives an empty vector, which then fails in the parser.
std::vector<uint8_t> readBytes(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The mask's brightness at an OBJ uv.
int maskAt(const Image &mask, double u, double v) {
    // OBJ counts v from the bottom and image rows run from the top, hence 1 - v. The clamp keeps u
    // = 1 or v = 0 on the last pixel instead of one past it.
    return mask.pixel(std::clamp(int(u * mask.width), 0, mask.width - 1),
                      std::clamp(int((1 - v) * mask.height), 0, mask.height - 1))[0];
}

} // namespace

TEST(ModelGeneratorTest, WritesFourCheaperLevelsWithTheirTextures) {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qz-model-generator-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ModelGenerator::Report report;
    ASSERT_TRUE(ModelGenerator::writeAircraft(toyAircraft(), "Toy", folder.string(), report));

    std::optional<Image> mask;
    {
        std::vector<uint8_t> bytes = readBytes(folder / "Toy_Mask.pvr");
        std::optional<PVRTexture> texture = PVRTexture::parse(bytes);
        ASSERT_TRUE(texture);
        auto levels = PVRTCDecoder::decodeLevels(*texture, bytes);
        ASSERT_TRUE(levels);
        mask = levels->front();
    }
    // The largest value lets level 0 pass; after that each level needs fewer than 0.8 times the
    // triangles before it, so 1000 must be followed by under 800.
    std::size_t previous = SIZE_MAX;
    for (int level = 0; level < 4; ++level) {
        std::string name = "Toy_LOD" + std::to_string(level);
        tinyobj::ObjReader reader;
        ASSERT_TRUE(reader.ParseFromFile((folder / (name + ".obj")).string())) << reader.Error();
        ASSERT_EQ(reader.GetShapes().size(), 1u);
        std::size_t triangles = reader.GetShapes()[0].mesh.indices.size() / 3;
        EXPECT_EQ(triangles, report.triangles[std::size_t(level)]);
        EXPECT_LT(double(triangles), 0.8 * double(previous)) << name << " is not markedly cheaper";
        previous = triangles;
        for (const tinyobj::material_t &material : reader.GetMaterials())
            EXPECT_EQ(material.diffuse_texname, level < 3 ? "Toy_Diffuse.png" : "Toy_Imposter.png");
        if (level == 3) {
            EXPECT_LE(triangles, 300u);
        }
        if (level != 0)
            continue;
        // Fin and pods read white from the mask, the nose black.
        const tinyobj::attrib_t &attrib = reader.GetAttrib();
        // Position, uv and normal have separate indices into flat arrays, with three, two and
        // three floats per entry.
        for (const tinyobj::index_t &index : reader.GetShapes()[0].mesh.indices) {
            const float *p = &attrib.vertices[3 * std::size_t(index.vertex_index)];
            const float *uv = &attrib.texcoords[2 * std::size_t(index.texcoord_index)];
            float normalX = attrib.normals[3 * std::size_t(index.normal_index)];
            // Height above 3 clears the fuselage, and the normal test keeps only the fin's broad
            // sides.
            bool finSide = p[1] > 3 && p[2] > 14 && std::abs(normalX) > 0.5f;
            // The wing lies above y = -1.5, so only pod vertices match. The nose has the same
            // WHITE as fin and pods but must read black, so colour alone cannot decide the mask.
            bool pod = std::abs(p[0]) > 6 && p[1] < -1.5, nose = p[2] < -15;
            if (finSide || pod) {
                EXPECT_GT(maskAt(*mask, uv[0], uv[1]), 128) << p[0] << " " << p[1] << " " << p[2];
            }
            if (nose) {
                EXPECT_LT(maskAt(*mask, uv[0], uv[1]), 128) << p[0] << " " << p[1] << " " << p[2];
            }
        }
    }
    std::optional<Image> imposter = ImageDecoder::decode(readBytes(folder / "Toy_Imposter.png"), false);
    ASSERT_TRUE(imposter);
    EXPECT_EQ(imposter->width, 256);
    EXPECT_TRUE(PVRTexture::parse(readBytes(folder / "Toy_Normal.pvr")));
    std::filesystem::remove_all(folder);
}
