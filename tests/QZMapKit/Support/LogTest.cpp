/*
 * Pins the exact stderr text of both calls: qzFatalError adds a prefix and ends the process, qzLog
 * adds only a newline.
 */
#include "Support/Log.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

TEST(LogTest, FatalErrorPrintsTheMessageAndAborts) {
    EXPECT_DEATH(qzFatalError("Not enough points"), "^Fatal error: Not enough points\n");
}

TEST(LogTest, LogWritesOneLine) {
    testing::internal::CaptureStderr();
    qzLog("tile 3/5/4 failed");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tile 3/5/4 failed\n");
}

} // namespace
} // namespace qz
