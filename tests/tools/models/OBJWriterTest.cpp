/*
 * Builds a three-triangle mesh in memory, welds it, writes it as an OBJ file into a temporary
 * folder and parses that file with tinyobjloader. The checks compare what the parser read with the
 * mesh, so they cover the writer's file format, its material grouping and its corner indices
 * together. The folder name carries the process id, which keeps parallel runs apart.
 */
#include "OBJWriter.h"

#include <gtest/gtest.h>
#include <tiny_obj_loader.h>

#include <filesystem>
#include <unistd.h>

using namespace qz;
using namespace qz::models;

TEST(OBJWriterTest, RoundTripsThroughAnOBJReader) {
    TriangleMesh mesh;
    mesh.materials = {{"Skin", "X_Diffuse.png"}, {"Trim", "X_Diffuse.png"}};
    MeshVertex a{{0, 0, 0}, {0, 0, 1}, {0.25, 0.5}}, b{{1.5, 0, 0}, {0, 0, 1}, {1, 0}},
        c{{0, 2.25, -3}, {0, 1, 0}, {0, 1}};
    // The two Skin triangles are added with the Trim one between them, so the writer has to
    // regroup them.
    mesh.addTriangle("Skin", a, b, c);
    mesh.addTriangle("Trim", c, b, a);
    mesh.addTriangle("Skin", b, c, a);
    mesh.weld();
    // Nine corners name three distinct vertices, so welding must leave three.
    ASSERT_EQ(mesh.vertices.size(), 3u);

    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qz-objwriter-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(OBJWriter::write(mesh, folder.string(), "X_LOD0"));

    tinyobj::ObjReader reader;
    ASSERT_TRUE(reader.ParseFromFile((folder / "X_LOD0.obj").string())) << reader.Error();
    ASSERT_EQ(reader.GetShapes().size(), 1u);
    const auto &shape = reader.GetShapes()[0];
    const auto &attrib = reader.GetAttrib();
    ASSERT_EQ(shape.mesh.indices.size(), 9u);
    ASSERT_EQ(reader.GetMaterials().size(), 2u);
    EXPECT_EQ(reader.GetMaterials()[0].diffuse_texname, "X_Diffuse.png");
    EXPECT_EQ(shape.mesh.material_ids, (std::vector<int>{0, 0, 1})) << "submeshes are grouped by material";
    // The first corner of the Trim triangle is c.
    const tinyobj::index_t &corner = shape.mesh.indices[6];
    // tinyobj keeps flat arrays, three floats per position and two per texture coordinate, hence
    // the factors and the added component.
    EXPECT_FLOAT_EQ(attrib.vertices[3 * std::size_t(corner.vertex_index) + 2], -3);
    EXPECT_FLOAT_EQ(attrib.vertices[3 * std::size_t(corner.vertex_index) + 1], 2.25);
    EXPECT_FLOAT_EQ(attrib.texcoords[2 * std::size_t(corner.texcoord_index) + 1], 1);
    EXPECT_FLOAT_EQ(attrib.normals[3 * std::size_t(corner.normal_index) + 1], 1);
    std::filesystem::remove_all(folder);
}
