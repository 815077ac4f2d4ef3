#include "Platform/CommandLine.h"
#include "Platform/HeadlessSession.h"

#include <gtest/gtest.h>
#include <sstream>

namespace quorza {
namespace {

TEST(CommandLineTest, ParsesKnownOptionsAndRejectsTheRest) {
    struct Case {
        std::vector<std::string> arguments;
        bool ok;
        bool headless;
        int frames;
        std::string errorPart;
    };
    const Case cases[] = {
        {{}, true, false, 90, ""},
        {{"--headless", "--frames", "5"}, true, true, 5, ""},
        {{"--frames"}, false, false, 0, "needs a number"},
        {{"--frames", "0"}, false, false, 0, "positive whole number"},
        {{"--frames", "12x"}, false, false, 0, "positive whole number"},
        {{"--frames", "99999999999999"}, false, false, 0, "positive whole number"},
        {{"--bogus"}, false, false, 0, "unknown argument '--bogus'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        std::string error;
        auto parsed = CommandLine::parse(c.arguments, error);
        ASSERT_EQ(parsed.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(parsed->headless, c.headless);
            EXPECT_EQ(parsed->frames, c.frames);
        } else {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos);
        }
    }
}

TEST(HeadlessSessionTest, RunsTheSceneAtTheStartView) {
    std::ostringstream out;
    EXPECT_EQ(HeadlessSession(3).run(out), 0);
    // The start view looks at the mid-Atlantic from three globe radii.
    EXPECT_NE(out.str().find("lat 40.8"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("lon -28.8"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("camera height 14031.9014"), std::string::npos) << out.str();
}

} // namespace
} // namespace quorza
