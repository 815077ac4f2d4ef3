#include "Platform/HeapPolicy.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <malloc.h>
#include <string>
#include <vector>

namespace quorza {
namespace {

// A sanitizer brings its own allocator, which takes none of the C library's settings.
constexpr bool sanitizerAllocator() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
    return __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
    return false;
#endif
}

// Kept where the compiler cannot see them unused, so that no allocation is left out.
void *volatile sink;

std::size_t mappedBytes() {
    return mallinfo2().hblkhd;
}

std::size_t residentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoul(line.substr(6));
    return 0;
}

TEST(HeapPolicyTest, LargeBlocksKeepPagesOfTheirOwnAfterLargerOnesWereFreed) {
    if (sanitizerAllocator())
        GTEST_SKIP();
    ASSERT_TRUE(HeapPolicy::fixThresholds());
    // A freed whole-world reply would raise a sliding threshold above the next, smaller one.
    for (const std::size_t size : {std::size_t(16) << 20, std::size_t(4) << 20, HeapPolicy::MMAP_THRESHOLD}) {
        const std::size_t before = mappedBytes();
        void *block = std::malloc(size);
        std::memset(block, 1, size);
        sink = block;
        EXPECT_GE(mappedBytes(), before + size) << size << " bytes come from pages of their own";
        std::free(block);
        EXPECT_EQ(mappedBytes(), before) << "and go back when freed";
    }
}

TEST(HeapPolicyTest, TrimGivesFreePagesInsideTheHeapBack) {
    if (sanitizerAllocator())
        GTEST_SKIP();
    // 32 MiB of small blocks, all freed but the last: the free space lies below a live block,
    // where no top-of-heap trimming reaches it.
    std::vector<void *> blocks(32 * 1024);
    for (void *&block : blocks) {
        block = std::malloc(1000);
        std::memset(block, 1, 1000);
    }
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i)
        std::free(blocks[i]);
    const std::size_t before = residentKiB();
    HeapPolicy::trim();
    EXPECT_LT(residentKiB() + 16 * 1024, before);
    std::free(blocks.back());
}

} // namespace
} // namespace quorza
