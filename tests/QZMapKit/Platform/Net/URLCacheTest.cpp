/*
 * Exercises a response cache that has a memory tier over a disk tier kept in Cache.db. The
 * constructor takes the memory capacity, the disk capacity and the directory, so a memory capacity
 * of 0 forces lookups to be answered from disk, and a second instance on the same directory plays
 * the part of a later run. The helpers turn an index into a matching request and response, and the
 * tests judge the cache by what a lookup returns and by its usage figures. The temporary directory
 * is declared before the caches, so it is destroyed after them.
 */
#include "Platform/Net/URLCache.h"

#include "Platform/Net/NetTestSupport.h"
#include "Support/ScratchMount.h"

#include <fstream>
#include <gtest/gtest.h>

namespace qz {
namespace {

// Every entry costs the same: the URLs have the same length.
URLRequest request(int index) {
    // Adding 1000 keeps the number at four digits for the small indexes used here, which is what
    // gives the URLs their equal length.
    return URLRequest(
        URL::fromString("https://tiles.example/" + std::to_string(1000 + index) + ".jpg").value());
}

// The body is filled with the index itself, so comparing data also shows that the bytes belong to
// the right entry.
CachedURLResponse response(int index, std::size_t bodySize = 100) {
    return CachedURLResponse(HTTPURLResponse(request(index).url, 200, {{"Content-Type", "image/jpeg"}}),
                             std::vector<std::uint8_t>(bodySize, static_cast<std::uint8_t>(index)));
}

// This is a real lookup and counts as a use of the entry, so calling it can change which entry is
// evicted next.
bool has(URLCache &cache, int index) {
    return cache.cachedResponse(request(index)).has_value();
}

TEST(URLCacheTest, KeepsEntriesAcrossInstancesAndDropsTheLeastRecentlyUsed) {
    test::TemporaryDirectory directory;
    // Room for exactly 20 entries of the default size. One entry is then exactly a twentieth of
    // the capacity, the largest share that is still kept.
    const std::size_t capacity = 20 * response(0).cost();
    {
        URLCache cache(capacity, capacity, directory.path());
        for (int i = 0; i < 20; ++i)
            cache.storeCachedResponse(response(i), request(i));
        EXPECT_EQ(cache.currentMemoryUsage(), capacity);
        EXPECT_EQ(cache.currentDiskUsage(), capacity);
        // The lookup is part of the setup: it makes entry 0 the most recently used and leaves
        // entry 1 as the oldest.
        ASSERT_TRUE(has(cache, 0));
        // Five more entries push out the five oldest. With 0 just used, those are 1 to 5, so 6 is
        // the oldest survivor among the untouched ones.
        for (int i = 20; i < 25; ++i)
            cache.storeCachedResponse(response(i), request(i));
        EXPECT_LE(cache.currentMemoryUsage(), capacity);
        EXPECT_LE(cache.currentDiskUsage(), capacity);
        auto kept = cache.cachedResponse(request(0));
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->data, response(0).data);
        EXPECT_FALSE(has(cache, 1));
        EXPECT_FALSE(has(cache, 5));
        EXPECT_TRUE(has(cache, 6));
        EXPECT_TRUE(has(cache, 24));
    }
    // No memory: every answer comes from the disk tier, as a later run would see it.
    URLCache reopened(0, capacity, directory.path());
    // Twenty entries are left on disk: 0, and 6 to 24. The usage is known right after opening,
    // before a lookup or a store.
    EXPECT_EQ(reopened.currentDiskUsage(), capacity);
    auto restored = reopened.cachedResponse(request(0));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->response.statusCode(), 200);
    EXPECT_EQ(restored->response.value("content-type"), "image/jpeg");
    EXPECT_EQ(restored->data, response(0).data);
    EXPECT_FALSE(has(reopened, 1));
    EXPECT_TRUE(has(reopened, 24));

    // More than a twentieth of the capacity is not kept.
    reopened.storeCachedResponse(response(99, capacity / 10), request(99));
    // A body of a tenth of the capacity is about two entries' worth, twice the limit for a single
    // response.
    EXPECT_FALSE(has(reopened, 99));

    reopened.removeAllCachedResponses();
    EXPECT_EQ(reopened.currentDiskUsage(), 0u);
    EXPECT_FALSE(has(reopened, 24));
}

TEST(URLCacheTest, StoragePolicyDecidesTheTiers) {
    test::TemporaryDirectory directory;
    URLCache cache(1 << 20, 1 << 20, directory.path());
    // The policy travels with the response, not with the request or the cache, so two responses
    // stored in one cache can end up in different tiers.
    auto memoryOnly = response(1);
    memoryOnly.storagePolicy = CachedURLResponse::StoragePolicy::allowedInMemoryOnly;
    cache.storeCachedResponse(memoryOnly, request(1));
    auto notAllowed = response(2);
    notAllowed.storagePolicy = CachedURLResponse::StoragePolicy::notAllowed;
    cache.storeCachedResponse(notAllowed, request(2));
    EXPECT_TRUE(has(cache, 1));
    EXPECT_FALSE(has(cache, 2));
    // Neither response may touch the disk: the first is for memory only and the second is not
    // stored at all.
    EXPECT_EQ(cache.currentDiskUsage(), 0u);
}

TEST(URLCacheTest, AnUnreadableDatabaseIsMovedAsideAndRebuilt) {
    struct Case {
        const char *name;
        std::string contents;
    };
    // The bytes come from a formula, so a failure repeats with the same contents on the next run.
    std::string garbage(4096, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 7919 + 13) % 251);
    // The length of 16 takes in the terminating null, which is part of SQLite's file header. The
    // second case therefore starts like a real database and only turns out to be broken further
    // in.
    const Case cases[] = {
        {"garbage bytes", garbage},
        {"a database header over garbage", std::string("SQLite format 3", 16) + garbage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryDirectory directory;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the cache opens it.
        std::ofstream(directory.path() / "Cache.db", std::ios::binary) << c.contents;
        URLCache cache(0, 1 << 20, directory.path());
        cache.storeCachedResponse(response(1), request(1));
        EXPECT_TRUE(has(cache, 1));
        std::ifstream aside(directory.path() / "Cache.db.corrupt", std::ios::binary);
        std::string kept((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
        // The damaged file is set aside byte for byte, not truncated or rewritten.
        EXPECT_EQ(kept, c.contents);
        // The first cache still exists here, so the entry has to be on disk without the help of
        // its destructor.
        URLCache reopened(0, 1 << 20, directory.path());
        EXPECT_TRUE(has(reopened, 1));
    }
}

TEST(URLCacheTest, WithoutAUsableDirectoryItKeepsToMemory) {
    test::TemporaryDirectory directory;
    // A path that leads through a regular file cannot be created as a directory, so the disk tier
    // has nowhere to go.
    std::ofstream(directory.path() / "file") << "not a directory";
    URLCache cache(1 << 20, 1 << 20, directory.path() / "file" / "cache");
    cache.storeCachedResponse(response(1), request(1));
    EXPECT_TRUE(has(cache, 1));
    EXPECT_EQ(cache.currentDiskUsage(), 0u);
}

// A disk that is full or read-only is no damage: the stored entries stay for a later run.
TEST(URLCacheTest, AFullOrReadOnlyDiskKeepsTheStoredEntries) {
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full disk" : "read-only disk");
        test::ScratchMount disk;
        // Mounting needs rights the test process may lack. The skip returns from the whole test,
        // not just from this round of the loop.
        if (!disk.mounted())
            GTEST_SKIP() << "no right to mount a scratch disk";
        const auto folder = disk.path() / "cache";
        // The cache is a temporary and is gone at the end of the statement, so entry 1 is written
        // and the database closed before the disk is made unusable.
        URLCache(0, 1 << 20, folder).storeCachedResponse(response(1), request(1));
        if (full)
            disk.fill();
        else
            ASSERT_TRUE(disk.setReadOnly(true));
        {
            // This cache has memory, so entry 2 can be served although the disk cannot take it.
            // The block ends the cache before the disk becomes writable again.
            URLCache cache(1 << 20, 1 << 20, folder);
            cache.storeCachedResponse(response(2), request(2));
            EXPECT_TRUE(has(cache, 2));
            // A failed write must not be mistaken for a damaged database, or the good entries
            // would be moved aside with it.
            EXPECT_FALSE(std::filesystem::exists(folder / "Cache.db.corrupt"));
        }
        if (full)
            disk.empty();
        else
            ASSERT_TRUE(disk.setReadOnly(false));
        // Without memory, entry 1 can only come from the database written before the disk failed.
        URLCache later(0, 1 << 20, folder);
        EXPECT_TRUE(has(later, 1));
    }
}

// A service that moves to another port keeps its entries when requests name a cache key.
TEST(URLCacheTest, RequestsWithACacheKeyShareEntriesWhateverTheirURL) {
    test::TemporaryDirectory directory;
    auto keyed = [](const std::string &url) {
        URLRequest keyedRequest(URL::fromString(url).value());
        // The key leaves out host and port, the part that differs between the two services below.
        keyedRequest.cacheKey = "standin:/satTile.jpg?x=1&y=2&z=3";
        return keyedRequest;
    };
    {
        URLCache cache(1 << 20, 1 << 20, directory.path());
        cache.storeCachedResponse(response(1), keyed("http://127.0.0.1:8765/satTile.jpg?x=1&y=2&z=3"));
    }
    // A new instance starts with empty memory, so the hit under the other port is read from disk.
    URLCache cache(1 << 20, 1 << 20, directory.path());
    EXPECT_TRUE(cache.cachedResponse(keyed("http://127.0.0.1:40123/satTile.jpg?x=1&y=2&z=3")));
    // This is the very URL used for storing, but the entry was filed under the key, so a request
    // without one misses it.
    EXPECT_FALSE(cache.cachedResponse(
        URLRequest(URL::fromString("http://127.0.0.1:8765/satTile.jpg?x=1&y=2&z=3").value())))
        << "unkeyed requests go by their URL";
}

TEST(URLCacheTest, RelativeDiskPathsLiveUnderTheCacheHome) {
    test::TemporaryDirectory directory;
    const char *previous = std::getenv("XDG_CACHE_HOME");
    // Copied, because the pointer from getenv may not survive the setenv below.
    std::string saved = previous ? previous : "";
    setenv("XDG_CACHE_HOME", directory.path().c_str(), 1);
    {
        URLCache cache(0, 1 << 20, "tiles");
        EXPECT_EQ(cache.diskDirectory(), directory.path() / "tiles");
        // These checks are EXPECT and not ASSERT: an early return would skip the restoring of the
        // variable below.
        EXPECT_TRUE(std::filesystem::exists(*cache.diskDirectory() / "Cache.db"));
    }
    // A variable that was unset is removed again, since an empty value is not the same as none.
    if (previous)
        setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
}

} // namespace
} // namespace qz
