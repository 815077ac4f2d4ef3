/*
 * Checks through tables and small examples which strings are accepted as URLs and how they split
 * into parts, and that header names are matched, merged, replaced and removed without regard to
 * case.
 */
#include "Platform/Net/URL.h"

#include "Platform/Net/HTTPHeaderFields.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

TEST(URLTest, ParsesOnlyWellFormedAbsoluteURLs) {
    struct Case {
        const char *text;
        bool valid;
        const char *host;
        const char *path;
        const char *query;
    };
    // Percent escapes stay encoded in the path, and a missing query reads as an empty string. The
    // rejected rows include a raw space, a percent sign without two hex digits, braces and an
    // empty host.
    const Case cases[] = {
        {"https://tiles.example/satTile.jpg?x=3&y=2&z=2", true, "tiles.example", "/satTile.jpg",
         "x=3&y=2&z=2"},
        {"http://127.0.0.1:8080/api.php?r=positions&bounds=1.5,-2,3,4", true, "127.0.0.1", "/api.php",
         "r=positions&bounds=1.5,-2,3,4"},
        {"https://a.example/api/logo/BAW%20X/h/70", true, "a.example", "/api/logo/BAW%20X/h/70", ""},
        {"", false, "", "", ""},
        {"no scheme at all", false, "", "", ""},
        {"/relative/path", false, "", "", ""},
        {"https://a.example/with space", false, "", "", ""},
        {"https://a.example/bad%zzescape", false, "", "", ""},
        {"https://a.example/{braces}", false, "", "", ""},
        {"https://", false, "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        auto url = URL::fromString(c.text);
        // An ASSERT, because the parts below can only be read from a URL that exists.
        ASSERT_EQ(url.has_value(), c.valid);
        if (!url)
            continue;
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), c.query);
    }
    EXPECT_EQ(URL::fromString("http://127.0.0.1:8080/")->port(), 8080);
    // A port that is not written is reported as absent, not as the default of the scheme.
    EXPECT_EQ(URL::fromString("http://127.0.0.1/")->port(), std::nullopt);
}

TEST(HTTPHeaderFieldsTest, NamesCompareWithoutCase) {
    HTTPHeaderFields fields{{"Content-Type", "image/png"}, {"Vary", "Accept"}, {"vary", "Origin"}};
    EXPECT_EQ(fields.value("content-type"), "image/png");
    EXPECT_EQ(fields.value("VARY"), "Accept, Origin");
    EXPECT_EQ(fields.value("x-qz-disabled"), std::nullopt);
    // The value comes first and the name second. The new value replaces the old one despite the
    // different case, so the count below is still 3.
    fields.setValue("text/plain", "CONTENT-TYPE");
    EXPECT_EQ(fields.value("Content-Type"), "text/plain");
    EXPECT_EQ(fields.fields().size(), 3u);
    // Removes both spellings, Vary and vary.
    fields.removeValue("Vary");
    EXPECT_EQ(fields.value("vary"), std::nullopt);
}

} // namespace
} // namespace qz
