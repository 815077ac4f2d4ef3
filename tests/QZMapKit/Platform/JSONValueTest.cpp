/*
 * Tests the helpers that read values out of parsed nlohmann JSON, where a wrong kind or a missing
 * member comes back as an empty optional. A table runs each sample through the string, scalar and
 * integer readers. The same readers then end chains of operator>>, in which an empty step carries
 * through to the result. The last test checks the nesting limit, which works on raw text and so
 * needs no parsed document.
 */
#include "Platform/JSONValue.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using nlohmann::json;

TEST(JSONValueTest, EachHelperTakesOnlyItsKind) {
    struct Case {
        const char *text;
        std::optional<std::string> string;
        std::optional<double> scalar;
        std::optional<std::int64_t> integer;
    };
    // Integers go by value, not by spelling: 12.0 reads as 12, while 12.5 gives only a scalar.
    // 18446744073709551615 is past INT64_MAX, so it too has no integer reading. The string "12" is
    // not converted to a number.
    const Case cases[] = {
        {R"("abc")", "abc", std::nullopt, std::nullopt},
        {R"("12")", "12", std::nullopt, std::nullopt},
        {"12", std::nullopt, 12, 12},
        {"-7", std::nullopt, -7, -7},
        {"12.0", std::nullopt, 12, 12},
        {"12.5", std::nullopt, 12.5, std::nullopt},
        {"-0.0", std::nullopt, 0, 0},
        {"9223372036854775807", std::nullopt, 9223372036854775807.0, INT64_MAX},
        {"18446744073709551615", std::nullopt, 18446744073709551615.0, std::nullopt},
        {"1e300", std::nullopt, 1e300, std::nullopt},
        {"true", std::nullopt, std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt, std::nullopt},
        {"[1]", std::nullopt, std::nullopt, std::nullopt},
        {R"({"a": 1})", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const json value = json::parse(c.text);
        EXPECT_EQ(JSONString(value), c.string);
        EXPECT_EQ(JSONScalar(value), c.scalar);
        EXPECT_EQ(JSONInt(value), c.integer);
    }
}

TEST(JSONValueTest, ChainedLookupsStopAtTheFirstMiss) {
    const json document =
        json::parse(R"({"aircraft": {"callsign": "QZ123", "altitude": 35000}, "count": "x"})");
    auto member = [](const char *key) {
        return [key](const json &object) {
            return JSONMember(object, key);
        };
    };
    // Holds a reference, not a copy, so document has to outlive the chains below.
    const std::optional<JSONReference> root = std::cref(document);

    EXPECT_EQ(root >> member("aircraft") >> member("callsign") >> JSONString, "QZ123");
    EXPECT_EQ(root >> member("aircraft") >> member("altitude") >> JSONInt, 35000);
    EXPECT_EQ(root >> member("aircraft") >> member("altitude") >> JSONString, std::nullopt) << "wrong kind";
    EXPECT_EQ(root >> member("aircraft") >> member("speed") >> JSONScalar, std::nullopt) << "missing member";
    EXPECT_EQ(root >> member("count") >> member("x") >> JSONString, std::nullopt) << "member of a non-object";
    EXPECT_EQ(std::optional<JSONReference>() >> member("aircraft") >> JSONString, std::nullopt);

    const std::optional<std::int64_t> none;
    EXPECT_EQ(
        none >> [](std::int64_t v) { return std::optional<std::int64_t>(v + 1); }, std::nullopt);
}

TEST(JSONValueTest, NestingDepthIgnoresBracketsInStrings) {
    struct Case {
        const char *text;
        bool tooDeep;
    };
    // The limit is 2, so [[1]] just passes and [[[1]]] does not. In the third text the escaped
    // quote keeps the string open and its brackets uncounted; in the fourth the escaped backslash
    // leaves the next quote to close the string, so the outer bracket and [[ make three.
    const Case cases[] = {
        {"[[1]]", false},           {"[[[1]]]", true}, {R"([{"a":"[[[[\"]]]]"}])", false},
        {R"(["\\", [[1]]])", true}, {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JSONNestsDeeperThan(c.text, 2), c.tooDeep) << c.text;
}

} // namespace
} // namespace qz
