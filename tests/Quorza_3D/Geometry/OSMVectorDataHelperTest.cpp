/*
 * Checks how airport plans stored as protobuf messages become geometry. decodePlan() is tested on
 * serialized bytes and yields one geometry per feature; loadAirportGeometry() is tested on files
 * in the fixture's folder and adds the mesh to the map under the airport's code. The messages are
 * built with the generated classes, so the tests follow the schema without holding encoded data.
 */
#include "Geometry/OSMVectorDataHelper.h"
#include "Geometry/OSMVectorData.pb.h"
#include "HeadlessMapFixture.h"
#include "Math/GlobeProjection.h"
#include "Renderer/Geometry/PolygonExtrusionMesh.h"

namespace quorza {
namespace {

using OSMVectorDataHelperTest = HeadlessMapFixture;

// Adds one feature per entry; nullopt leaves the colour unset, so an absent field can be told from
// one set to 0 on this side.
std::string planWithColours(std::initializer_list<std::optional<std::uint32_t>> codes) {
    qz::OSMVectorData plan;
    for (const auto code : codes) {
        auto *feature = plan.add_features();
        if (code)
            feature->set_color(*code);
    }
    return plan.SerializeAsString();
}

TEST_F(OSMVectorDataHelperTest, ColourCodes) {
    std::string error;
    const auto geometries =
        OSMVectorDataHelper::decodePlan(planWithColours({std::nullopt, 0, 1, 2, 3, 4, 6}), error);
    ASSERT_TRUE(geometries) << error;
    const qz::Vector4 white(1, 1, 1, 1), dark(60 / 255.0, 60 / 255.0, 60 / 255.0, 1),
        mid(150 / 255.0, 150 / 255.0, 150 / 255.0, 1), violet(173 / 255.0, 141 / 255.0, 232 / 255.0, 0.35);
    // In the order of the codes above: unset, 0, 4 and 6 all give white, and only 1, 2 and 3 have
    // colours of their own.
    const qz::Vector4 expected[] = {white, white, dark, mid, violet, white, white};
    ASSERT_EQ(geometries->size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_TRUE(approxEqual((*geometries)[i].color, expected[i])) << "feature " << i;
}

TEST_F(OSMVectorDataHelperTest, AbsentFieldsReadAsZero) {
    qz::OSMVectorData plan;
    auto *feature = plan.add_features();
    feature->add_vertices()->set_y(5); // no x: on the prime meridian
    feature->add_vertices()->set_x(3); // no y: on the equator
    for (std::uint32_t i : {0, 1, 0})
        feature->add_indices(i);
    // This feature has no vertices or indices, yet still gets its entry in the result.
    auto *building = plan.add_features();
    building->set_baseheight(2);
    building->set_topheight(10);

    std::string error;
    const auto geometries = OSMVectorDataHelper::decodePlan(plan.SerializeAsString(), error);
    ASSERT_TRUE(geometries) << error;
    const auto &flat = (*geometries)[0];
    // y is the latitude and x the longitude, so they change places on the way into LatLon.
    EXPECT_EQ(flat.coordinates, (std::vector<qz::LatLon>{qz::LatLon(5, 0), qz::LatLon(0, 3)}));
    EXPECT_EQ(flat.indices, (std::vector<std::uint32_t>{0, 1, 0}));
    EXPECT_EQ(flat.baseHeight, 0.0) << "absent heights are given as 0, so both faces are built";
    EXPECT_EQ(flat.topHeight, 0.0);
    EXPECT_EQ((*geometries)[1].baseHeight, 2.0);
    EXPECT_EQ((*geometries)[1].topHeight, 10.0);
}

TEST_F(OSMVectorDataHelperTest, APlanWithoutFeaturesIsStillAdded) {
    writeResource("LHR.pb", "");
    // A mesh without vertices is a success here, unlike the null result for a plan that is broken
    // or missing.
    const auto mesh = OSMVectorDataHelper::loadAirportGeometry(map(), *map().projection(), "LHR", *bundle);
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(mesh->vertices().empty() && mesh->flatVertices().empty());
    EXPECT_EQ(map().persistentMeshes().at("LHR"), mesh);
}

TEST_F(OSMVectorDataHelperTest, BrokenOrMissingPlansGiveNoMesh) {
    qz::OSMVectorData plan;
    auto *feature = plan.add_features();
    // Nearly all the bytes belong to this one feature, which protobuf stores behind its length.
    // Half of them end before that length is reached, so parsing must fail.
    for (int i = 0; i < 20; ++i)
        feature->add_vertices()->set_x(float(i));
    const std::string whole = plan.SerializeAsString();
    struct Case {
        const char *name;
        std::string bytes;
    };
    const Case cases[] = {{"truncated", whole.substr(0, whole.size() / 2)},
                          {"garbage", "\xff\xff\xff\xff garbage"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Opening the file for writing empties it, so the second case fully replaces the first.
        writeResource("JFK.pb", c.bytes);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(OSMVectorDataHelper::loadAirportGeometry(map(), *map().projection(), "JFK", *bundle));
        EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("Failed to parse vector data with error: ", 0),
                  0u);
        EXPECT_FALSE(map().persistentMeshes().contains("JFK"));
    }
    testing::internal::CaptureStderr();
    // The fixture starts every test with an empty folder, so no plan exists under this code.
    EXPECT_FALSE(OSMVectorDataHelper::loadAirportGeometry(map(), *map().projection(), "CDG", *bundle));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a missing plan is not logged";
}

} // namespace
} // namespace quorza
