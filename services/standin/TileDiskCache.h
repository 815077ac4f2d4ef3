#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qz {

// Finished tiles on disk, one file per tile under a folder of their own. Files are written to a
// temporary name and renamed, so a reader never sees half a tile and two threads that made the
// same tile at once both succeed. Thread-safe.
class TileDiskCache {
public:
    // An empty folder turns the cache off: every read misses, writes are dropped.
    explicit TileDiskCache(std::filesystem::path directory);

    const std::filesystem::path &directory() const { return directory_; }

    // key is a relative path such as "3/4/5.jpg".
    std::optional<std::string> read(std::string_view key);
    void write(std::string_view key, std::string_view bytes);

    // Reads answered from disk, and reads that found nothing.
    uint64_t hits() const { return hits_; }
    uint64_t misses() const { return misses_; }

private:
    std::filesystem::path directory_;
    std::atomic<uint64_t> hits_ = 0;
    std::atomic<uint64_t> misses_ = 0;
    std::atomic<uint64_t> temporaryCounter_ = 0;
    std::atomic<bool> hasLoggedWriteFailure_ = false;
};

} // namespace qz
