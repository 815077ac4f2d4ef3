/*
 * Checks a log that gathers the gaps between frames and writes one line of figures when a period
 * is over. Frames are given explicit time points, so the test covers ten seconds without waiting.
 */
#include "Platform/FrameLog.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace quorza {
namespace {

using std::chrono::milliseconds;

TEST(FrameLogTest, WritesOneLineOfFrameGapsPerPeriod) {
    QTemporaryDir directory;
    const auto path = std::filesystem::path(directory.path().toStdString()) / "frames.log";
    {
        // The log is destroyed before the file is read, so what it wrote has reached the file.
        FrameLog log(path.string());
        ASSERT_TRUE(log.enabled());
        const FrameLog::Clock::time_point start{std::chrono::hours(1)};
        log.frame(start);
        // 99 frames 100 ms apart and one of 200 ms: 10.1 s, past the period on the last frame.
        for (int i = 1; i <= 99; ++i)
            log.frame(start + milliseconds(100 * i));
        log.frame(start + milliseconds(10100));
        // Falls into the next period, which is still unfinished when the log goes away and so
        // leaves no second line.
        log.frame(start + milliseconds(10200));
    }
    std::ifstream file(path);
    std::string line, extra;
    ASSERT_TRUE(std::getline(file, line));
    EXPECT_FALSE(std::getline(file, extra)) << "one line per period";
    std::istringstream fields(line);
    long long seconds = 0;
    int frames = 0;
    double meanMs = 0, maxMs = 0;
    fields >> seconds >> frames >> meanMs >> maxMs;
    // Wall-clock seconds, not the time points passed in: those start at only 3600 s.
    EXPECT_GT(seconds, 1700000000);
    EXPECT_EQ(frames, 100);
    // 101 frames make 100 gaps, and 10100 ms / 100 = 101 ms.
    EXPECT_NEAR(meanMs, 101, 1e-6);
    EXPECT_NEAR(maxMs, 200, 1e-6);
}

TEST(FrameLogTest, APathThatDoesNotOpenTurnsItOff) {
    QTemporaryDir directory;
    // A regular file used as a parent folder cannot be opened through, whatever the user's rights.
    const std::filesystem::path file = directory.path().toStdString() + "/file";
    std::ofstream(file) << "not a folder";
    for (const std::string &path : {std::string(), (file / "frames.log").string()}) {
        FrameLog log(path);
        EXPECT_FALSE(log.enabled());
        log.frame();
    }
}

} // namespace
} // namespace quorza
