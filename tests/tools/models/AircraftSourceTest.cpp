/*
 * Writes a small AC3D model and a PNG skin into a temporary folder, loads them through a recipe
 * and checks the mesh that comes back. The first test follows axes, scale, placement, left-out
 * parts and colours by giving each box a place that only the right transform maps to the expected
 * numbers. The second checks the message for a texture that cannot be found. The fixture rebuilds
 * the folder before each test, and a test writes its model before loading.
 */
#include "AircraftSource.h"

#include "Platform/Image/ImageEncoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace qz;
using namespace qz::models;

namespace {

// An axis-aligned box as an AC3D object with six quads, textured or not.
std::string acBox(const std::string &name, Vector3 min, Vector3 max, const std::string &texture) {
    std::string text = "OBJECT poly\nname \"" + name + "\"\n";
    if (!texture.empty())
        text += "texture \"" + texture + "\"\n";
    text += "numvert 8\n";
    // The bits of i choose the corner: bit 0 takes max x, bit 1 max y, bit 2 max z. Corner 5 is
    // therefore (max.x, min.y, max.z).
    for (int i = 0; i < 8; ++i)
        text += std::to_string(i & 1 ? max.x : min.x) + " " + std::to_string(i & 2 ? max.y : min.y) + " " +
                std::to_string(i & 4 ? max.z : min.z) + "\n";
    // Indices into that corner numbering, wound counterclockwise seen from outside so that the
    // face normals point outwards.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    text += "numsurf 6\n";
    for (const auto &face : faces) {
        text += "SURF 0x0\nmat 0\nrefs 4\n";
        for (int corner : face)
            text += std::to_string(corner) + " 0 0\n";
    }
    return text + "kids 0\n";
}

class AircraftSourceTest : public ::testing::Test {
protected:
    // The process id keeps parallel runs apart. Tests in one process share the name, which is why
    // SetUp clears the folder first.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qz-aircraft-source-test-" + std::to_string(::getpid()));

    void SetUp() override {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "T/Models");
        std::filesystem::create_directories(folder / "T/Textures/plain");
        Image skin{4, 4, std::vector<uint8_t>(64, 200)};
        ASSERT_TRUE(ImageEncoder::writePNG(skin, (folder / "T/Textures/plain/skin.png").string()));
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The child count must agree with the boxes in objects. The stream closes on return, so the
    // file is complete before it is loaded.
    void writeModel(const std::string &objects, int kids) {
        std::ofstream file(folder / "T/Models/t.ac");
        file << "AC3Db\nMATERIAL \"m\" rgb 0.5 0.25 1 amb 1 1 1 emis 0 0 0 shi 0 trans 0\n"
             << "OBJECT world\nkids " << kids << "\n"
             << objects;
    }
};

} // namespace

TEST_F(AircraftSourceTest, FitsTheFileToTheModelFrame) {
    // In the file the nose points along -X, the right wing along -Z, the fin up +Y. The propeller
    // and the gear are left out; the propeller still places the model.
    writeModel(acBox("Body", {-10, -1, -1}, {10, 1, 1}, "skin.png") +
                   acBox("RightWing", {-1, 0, -8}, {1, 0.2, -1}, "") +
                   acBox("Fin", {8, 1, -0.1}, {10, 4, 0.1}, "skin.png") +
                   acBox("Prop", {-10.5, -0.2, -0.2}, {-10.1, 0.2, 0.2}, "") +
                   acBox("MainGear", {0, -3, -1}, {1, -1, 1}, ""),
               5);
    AircraftRecipe recipe{"T", "T/Models/t.ac", {"T/Textures/plain"}, 40, {"prop"},
                          {},  {"prop"},        {0, 0, -21}};
    AircraftSource::Result result = AircraftSource::load(recipe, folder.string());
    ASSERT_TRUE(result.mesh) << result.error;
    const SourceMesh &mesh = *result.mesh;
    // Body and fin both use skin.png, yet it is stored once.
    ASSERT_EQ(mesh.images.size(), 1u);
    EXPECT_EQ(mesh.triangles.size(), 36u); // body, wing and fin
    Bounds bounds = mesh.bounds();
    EXPECT_NEAR(bounds.size().z, 40, 1e-9); // scaled to its length
    // The propeller's centre (file x = -10.3) lands on the anchor: the nose at -20, a metre behind it.
    EXPECT_NEAR(bounds.min.z, -21 + 0.3 * 2, 1e-9);
    // The file is 20 long and becomes 40, so everything doubles: the wing tip at file z = -8
    // arrives at x = 16.
    EXPECT_NEAR(bounds.max.x, 16, 1e-9); // the right wing along +X
    for (const SourceTriangle &t : mesh.triangles) {
        if (t.part == "Fin")
            for (const Vector3 &p : t.position) {
                // The fin starts at file x = 8, which is 18.3 behind the propeller's centre: -21 +
                // 18.3 * 2 = 15.6.
                EXPECT_GT(p.z, 15.5);
                EXPECT_GE(p.y, 2 - 1e-9);
            }
        if (t.part == "RightWing") {
            // Without a texture the material's colour counts, rounded: 0.5 gives 128 and 0.25
            // gives 64.
            EXPECT_EQ(t.color, (Color{128, 64, 255, 255}));
        }
    }
}

TEST_F(AircraftSourceTest, AMissingTextureNamesFileAndPart) {
    writeModel(acBox("Body", {-10, -1, -1}, {10, 1, 1}, "missing.png"), 1);
    AircraftRecipe recipe{"T", "T/Models/t.ac", {"T/Textures/plain"}, 40, {}, {}, {}, {}};
    AircraftSource::Result result = AircraftSource::load(recipe, folder.string());
    EXPECT_FALSE(result.mesh);
    EXPECT_NE(result.error.find("t.ac: texture 'missing.png' of 'Body' not found"), std::string::npos)
        << result.error;
}
