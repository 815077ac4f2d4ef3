/*
 * Checks an event log that appends one JSON object per line, by tracking events into a temporary
 * folder and parsing the file back. The fixture clears that folder before and after each test. The
 * shared instance belongs to the whole process, so its test has to leave it switched off.
 */
#include "Platform/Analytics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace quorza {
namespace {

// A missing file gives an empty list, while a line that is not complete JSON makes parse throw and
// so fails the test.
std::vector<nlohmann::json> lines(const std::filesystem::path &path) {
    std::vector<nlohmann::json> read;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        read.push_back(nlohmann::json::parse(line));
    return read;
}

struct AnalyticsTest : testing::Test {
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("quorza-analytics-" + std::to_string(::getpid()));
    // Nothing here creates the "state" folder, so a written log also shows that missing parent
    // folders are made.
    std::filesystem::path log = directory / "state" / "analytics.jsonl";

    void SetUp() override { std::filesystem::remove_all(directory); }
    void TearDown() override { std::filesystem::remove_all(directory); }
};

TEST_F(AnalyticsTest, OffKeepsNothingOnWritesOneJSONLinePerEvent) {
    Analytics off(false, log);
    off.track("launch");
    EXPECT_FALSE(std::filesystem::exists(log));

    // The fixed clock makes the time predictable: 1765674123.456 seconds after the epoch is
    // 01:02:03.456 UTC on 14 December 2025, milliseconds kept.
    Analytics on(true, log, [] { return 1765674123.456; });
    on.track("launch", {{"version", "1.0"}});
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, 123
    // would become part of the escape.
    on.track("select", {{"flight", "BA\xff"
                                   "123"}});
    // Properties that are no object are left out, but the event itself still gets its line.
    on.track("deselect", "not an object");
    const auto events = lines(log);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["time"], "2025-12-14T01:02:03.456Z");
    EXPECT_EQ(events[0]["event"], "launch");
    EXPECT_EQ(events[0]["properties"]["version"], "1.0");
    // Text that is not UTF-8 is kept with a replacement character, not dropped or fatal.
    EXPECT_EQ(events[1]["properties"]["flight"], "BA\xEF\xBF\xBD"
                                                 "123");
    EXPECT_FALSE(events[2].contains("properties"));
}

TEST_F(AnalyticsTest, ALogThatCannotBeWrittenIsPassedOver) {
    // A folder in the log's place makes opening it for writing fail, even for root.
    std::filesystem::create_directories(log);
    Analytics analytics(true, log);
    analytics.track("launch");
    analytics.track("launch");
    EXPECT_TRUE(std::filesystem::is_directory(log));
}

TEST_F(AnalyticsTest, TheSharedInstanceIsOffUntilStarted) {
    // Holds only while nothing earlier in the same process has started the shared instance.
    EXPECT_FALSE(Analytics::shared().isEnabled());
    Analytics::start(true, log);
    Analytics::shared().track("launch");
    EXPECT_EQ(lines(log).size(), 1u);
    Analytics::start(false);
    EXPECT_FALSE(Analytics::shared().isEnabled());
}

} // namespace
} // namespace quorza
