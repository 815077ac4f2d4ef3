/*
 * Tests the guard that turns off Mesa's shader disk cache when its disk is short of space. One
 * test fills a scratch disk and checks in a child process that drawing still works and that a
 * message is given. The other checks that the guard stays out of the way when there is room or
 * when the user has already set the variable.
 */
#include "Platform/GPU/ShaderDiskCache.h"

#include "Platform/MapSnapshotter.h"
#include "Support/ScratchMount.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace qz {
namespace {

// The program starts on a full disk: before the guard, Mesa's shader cache died of SIGBUS there.
TEST(ShaderDiskCacheTest, AFullCacheDiskDoesNotStopTheDrawing) {
    test::ScratchMount disk;
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a scratch disk";
    disk.fill();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process keeps the changed environment away from the other tests. It exits with 0
    // only if the snapshotter was created and the message reports the free space.
    EXPECT_EXIT(
        {
            ::setenv("XDG_CACHE_HOME", disk.path().c_str(), 1);
            ::unsetenv("MESA_SHADER_CACHE_DIR");
            ::unsetenv("MESA_SHADER_CACHE_DISABLE");
            std::string message;
            disableShaderDiskCacheWhenDiskIsFull(message);
            std::string error;
            const bool drew = MapSnapshotter::create(64, 64, error) != nullptr;
            std::exit(drew && message.find("MB free") != std::string::npos ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ShaderDiskCacheTest, RoomOnTheDiskOrTheUsersChoiceLeavesTheCacheAlone) {
    test::TemporaryDirectory folder;
    ::setenv("MESA_SHADER_CACHE_DIR", (folder.path() / "not" / "yet").c_str(), 1);
    // Starts with text in it to show that the guard clears the message when it has nothing to
    // report.
    std::string message = "old";
    disableShaderDiskCacheWhenDiskIsFull(message, 1);
    EXPECT_EQ(message, "");
    EXPECT_EQ(std::getenv("MESA_SHADER_CACHE_DISABLE"), nullptr);
    ::setenv("MESA_SHADER_CACHE_DISABLE", "false", 1);
    // No disk can offer this much room, so only the variable set by the user can explain that
    // nothing happens.
    disableShaderDiskCacheWhenDiskIsFull(message, ~std::uintmax_t(0));
    EXPECT_EQ(message, "");
    EXPECT_STREQ(std::getenv("MESA_SHADER_CACHE_DISABLE"), "false");
    ::unsetenv("MESA_SHADER_CACHE_DISABLE");
    ::unsetenv("MESA_SHADER_CACHE_DIR");
}

} // namespace
} // namespace qz
