/*
 * Feeds JSON replies held in memory to the decoder's three entry points, for positions, metadata
 * and flight paths, and checks the values that come back. Position replies are put together from
 * text: a shared set of valid members goes into a record, the record into a planes object, and
 * that into the success envelope. Results are tested as a boolean before they are dereferenced,
 * because a refused reply yields no value at all, while a bad record inside an accepted reply is
 * just left out.
 */
#include "FlightDataDecoder.h"

#include <gtest/gtest.h>

#include <string>

namespace quorza {
namespace {

// Passes on the string's own pointer and length. The callers hand in temporaries, which live until
// the end of the full expression and so outlast the decoder call; don't keep the result longer
// than the string.
FlightDataDecoder::Bytes bytes(const std::string &text) {
    return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

// Holds members without the enclosing braces, so a test can append further members before closing
// the record. mtime is a number inside a string, while the other values are plain numbers.
const std::string GOOD =
    R"("lat":51.5,"lon":-0.4,"altitude":1200,"speed":180,"heading":270,"mtime":"1700000000.5")";

std::string positionsReply(const std::string &planes) {
    return R"({"success":true,"payload":{"planes":)" + planes + "}}";
}

TEST(FlightDataDecoderTest, ReadsEveryMemberOfAPositionRecord) {
    // The outer key "1" comes back as dataType 1 and the inner key as the identifier, so neither
    // is a member of the record itself.
    auto records = FlightDataDecoder::positions(bytes(positionsReply(
        R"({"1":{"4ca87c":{)" + GOOD +
        R"(,"vert_rate":-640,"model":3,"flight_number":"FR1234","route":"DUB-STN","callsign":"RYR1234","reg":"EI-DCL"}}})")));
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u);
    const auto &r = records->front();
    EXPECT_EQ(r.identifier, "4ca87c");
    EXPECT_EQ(r.dataType, 1);
    EXPECT_EQ(r.lat, 51.5);
    EXPECT_EQ(r.lon, -0.4);
    EXPECT_EQ(r.altitude, 1200);
    EXPECT_EQ(r.mtime, 1700000000.5);
    EXPECT_EQ(r.vertRate, -640);
    EXPECT_EQ(r.model, 3);
    EXPECT_EQ(r.flightNumber, "FR1234");
    EXPECT_EQ(r.route, "DUB-STN");
    EXPECT_EQ(r.callsign, "RYR1234");
    EXPECT_EQ(r.registration, "EI-DCL");
}

// Each hostile record sits beside a good one, which must still come through.
TEST(FlightDataDecoderTest, SkipsBadRecordsAndKeepsTheRest) {
    struct Case {
        const char *name;
        std::string planes;
    };
    const Case cases[] = {
        {"number as a string",
         R"({"1":{"bad":{"lat":"51.5","lon":-0.4,"altitude":1,"speed":1,"heading":1,"mtime":"1"}}})"},
        {"missing mtime", R"({"1":{"bad":{"lat":51.5,"lon":-0.4,"altitude":1,"speed":1,"heading":1}}})"},
        {"mtime not a number",
         R"({"1":{"bad":{"lat":51.5,"lon":-0.4,"altitude":1,"speed":1,"heading":1,"mtime":"soon"}}})"},
        {"mtime as a number",
         R"({"1":{"bad":{"lat":51.5,"lon":-0.4,"altitude":1,"speed":1,"heading":1,"mtime":5}}})"},
        {"data type not an integer", R"({"x1":{"bad":{)" + GOOD + "}}}"},
        {"data type a fraction", R"({"1.5":{"bad":{)" + GOOD + "}}}"},
        {"huge coordinates",
         R"({"1":{"bad":{"lat":1e300,"lon":-0.4,"altitude":1,"speed":1,"heading":1,"mtime":"1"}}})"},
        {"record not an object", R"({"1":{"bad":[1,2,3]}})"},
        {"group not an object", R"({"1":"bad"})"},
    };
    for (const auto &c : cases) {
        std::string planes = c.planes;
        // Position 1 is just behind the opening brace, so {"1":"bad"} becomes
        // {"2":{"good":{...}},"1":"bad"}. The trailing comma needs a member after it, so a case
        // can't be an empty object, and "2" must stay unused by the cases.
        planes.insert(1, R"("2":{"good":{)" + GOOD + "}},");
        auto records = FlightDataDecoder::positions(bytes(positionsReply(planes)));
        ASSERT_TRUE(records) << c.name;
        ASSERT_EQ(records->size(), 1u) << c.name;
        EXPECT_EQ(records->front().identifier, "good") << c.name;
    }
}

TEST(FlightDataDecoderTest, IgnoresRepliesThatAreNotAnAcceptedEnvelope) {
    // About five million arrays opened and never closed, tried both as the whole reply and as its
    // payload.
    const std::string nested(5 * 1024 * 1024, '[');
    const std::string cut = positionsReply(R"({"1":{"a":{)" + GOOD + "}}}");
    // Only the boolean true passes as success: a missing member, the string "true" and false are
    // all refused. 1e999 is valid JSON syntax but exceeds the largest double, about 1.8e308.
    const std::string replies[] = {
        "",
        "not json",
        "[1,2]",
        R"({"payload":{"planes":{}}})",
        R"({"success":"true","payload":{"planes":{}}})",
        R"({"success":false,"payload":{"planes":{}}})",
        R"({"success":true})",
        R"({"success":true,"payload":{"lat":1e999}})",
        cut.substr(0, cut.size() / 2),
        nested,
        R"({"success":true,"payload":)" + nested,
    };
    for (const auto &reply : replies) {
        EXPECT_FALSE(FlightDataDecoder::positions(bytes(reply))) << reply.substr(0, 60);
        EXPECT_FALSE(FlightDataDecoder::metadata(bytes(reply))) << reply.substr(0, 60);
        EXPECT_FALSE(FlightDataDecoder::flightPath(bytes(reply))) << reply.substr(0, 60);
    }
    EXPECT_FALSE(FlightDataDecoder::positions(bytes(R"({"success":true,"payload":{"planes":[]}})")));
}

TEST(FlightDataDecoderTest, MetadataIsKeptWhole) {
    auto metadata = FlightDataDecoder::metadata(
        bytes(R"({"success":true,"payload":{"airline":"Ryanair","statusData":{"depSchdUTC":1},"x":null}})"));
    ASSERT_TRUE(metadata);
    EXPECT_EQ((*metadata)["airline"], "Ryanair");
    EXPECT_TRUE((*metadata)["x"].is_null());
    EXPECT_FALSE(FlightDataDecoder::metadata(bytes(R"({"success":true,"payload":[1]})")));
}

TEST(FlightDataDecoderTest, FlightPathPointsAreReadByPosition) {
    // Entries are latitude, longitude, altitude, speed, heading, vertical rate and time. Row two
    // repeats the place of row one and is dropped although its speed and time differ; row four has
    // six entries, row five a string as longitude, and row six is no array. Rows one, three and
    // seven remain.
    auto points = FlightDataDecoder::flightPath(bytes(R"({"success":true,"payload":[
        [51.5, -0.4, 1000, 180, 270, -640, 1700000100],
        [51.5, -0.4, 1000, 175, 271, 0, 1700000090],
        [51.4, -0.3, -50, null, "90", 0, 1700000080],
        [51.3, -0.2, 900, 1, 2, 3],
        [51.3, "-0.2", 900, 1, 2, 3, 1700000070],
        "not a point",
        [51.2, -0.1, 800, 1, 2, 3, 1700000060]]})"));
    ASSERT_TRUE(points);
    ASSERT_EQ(points->size(), 3u) << "a repeat of the previous place and points lacking entries are left out";
    EXPECT_EQ((*points)[0].ts, 1700000100);
    // The height is in metres and the altitude in feet: 1000 * 0.3048 = 304.8.
    EXPECT_DOUBLE_EQ((*points)[0].coordinate.height(), 304.8);
    EXPECT_EQ((*points)[0].altitude, 1000);
    EXPECT_EQ((*points)[0].vertRate, -640);
    EXPECT_EQ((*points)[1].altitude, 0) << "negative altitudes are clamped";
    EXPECT_EQ((*points)[1].coordinate.height(), 0);
    // A missing speed or heading leaves the point in place, unlike an unusable longitude, which
    // costs the whole point.
    EXPECT_FALSE((*points)[1].speed);
    EXPECT_FALSE((*points)[1].heading) << "numbers as strings are missing";
    EXPECT_EQ((*points)[2].ts, 1700000060);
}

} // namespace
} // namespace quorza
