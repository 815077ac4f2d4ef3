/*
 * Checks that a tile address template is parsed once and then expanded for a column, row and zoom,
 * and that unusable text is refused. Parsing gives either a template or an empty result with the
 * reason in the error string, so a template is expanded only after its parse has succeeded.
 */
#include "Tiles/TileURLTemplate.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

TEST(TileURLTemplateTest, FieldsAreFilledInWithRowsFromEitherEdge) {
    struct Case {
        const char *text;
        int x, y, z;
        const char *url;
    } cases[] = {
        {"http://127.0.0.1:8080/{z}/{x}/{y}.jpg", 3, 1, 2, "http://127.0.0.1:8080/2/3/1.jpg"},
        // TMS rows count from the south edge: row 1 of 4 from the north is row 2 from the south.
        {"https://tiles.example/{z}/{x}/{-y}.png", 3, 1, 2, "https://tiles.example/2/3/2.png"},
        {"https://tiles.example/t?l={z}&c={x}&r={-y}&k=abc", 0, 0, 0,
         "https://tiles.example/t?l=0&c=0&r=0&k=abc"},
        {"https://tiles.example/{z}/{y}/{x}/{x}", 262143, 1, 18, "https://tiles.example/18/1/262143/262143"},
    };
    // The last case takes column 262143, which is 2^18 - 1 and so the highest at zoom 18, and
    // shows that a repeated field is filled in at both places.
    for (const Case &c : cases) {
        std::string error;
        auto parsed = TileURLTemplate::parse(c.text, error);
        ASSERT_TRUE(parsed) << c.text << ": " << error;
        EXPECT_EQ(parsed->expand(c.x, c.y, c.z), c.url);
    }
}

// Between them the texts lack a row or a zoom, leave a brace unmatched, name an unknown field, or
// do not begin with an http or https address.
TEST(TileURLTemplateTest, BadTemplatesAreRefusedWithAReason) {
    for (const char *text :
         {"https://t.example/{z}/{x}.png", "https://t.example/{x}/{y}.png", "https://t.example/{z}/{x}/{y",
          "https://t.example/{z}/{x}/y}", "https://t.example/{z}/{x}/{row}.png",
          "ftp://t.example/{z}/{x}/{y}", "/{z}/{x}/{y}.png", "{z}{x}{y}"}) {
        std::string error;
        EXPECT_FALSE(TileURLTemplate::parse(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

} // namespace
} // namespace qz
