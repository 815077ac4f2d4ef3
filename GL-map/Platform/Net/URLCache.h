#pragma once

#include "Platform/Net/CachedURLResponse.h"
#include "Platform/Net/URLRequest.h"

#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace qz {

// Responses kept by URL in two tiers, each dropping its least recently used entries to stay
// within its capacity in bytes: memory, and a database file on disk that later runs (and other
// caches on the same directory) see. An entry larger than a twentieth of a tier's capacity is
// not kept in that tier. Thread-safe.
//
// A database file that cannot be read is moved aside (".corrupt") and started anew; if no
// database can be had at all the cache works from memory alone. Neither is ever fatal.
class URLCache {
public:
    // The cache of the default session configuration: 512 KiB of memory, nothing on disk (a
    // program that wants a disk cache names its folder).
    static std::shared_ptr<URLCache> shared();
    // $XDG_CACHE_HOME (~/.cache when the variable is unset).
    static std::filesystem::path userCacheDirectory();

    // A relative diskPath is a directory under userCacheDirectory(); without one the cache keeps
    // nothing on disk.
    URLCache(std::size_t memoryCapacity, std::size_t diskCapacity,
             std::optional<std::filesystem::path> diskPath = std::nullopt);
    ~URLCache();

    URLCache(const URLCache &) = delete;
    URLCache &operator=(const URLCache &) = delete;

    std::optional<CachedURLResponse> cachedResponse(const URLRequest &request);
    void storeCachedResponse(const CachedURLResponse &cachedResponse, const URLRequest &request);
    void removeCachedResponse(const URLRequest &request);
    void removeAllCachedResponses();

    std::size_t memoryCapacity() const;
    void setMemoryCapacity(std::size_t capacity);
    std::size_t diskCapacity() const;
    void setDiskCapacity(std::size_t capacity);
    std::size_t currentMemoryUsage() const;
    std::size_t currentDiskUsage() const;

    // The directory that holds the database, when the cache has one.
    const std::optional<std::filesystem::path> &diskDirectory() const { return diskDirectory_; }

private:
    class Database;
    struct MemoryEntry {
        std::string key;
        CachedURLResponse response;
        std::size_t cost;
    };

    void storeInMemory(const std::string &key, const CachedURLResponse &response, std::size_t cost);
    void removeFromMemory(const std::string &key);
    void trimMemory();

    mutable std::mutex mutex_;
    std::size_t memoryCapacity_;
    std::size_t diskCapacity_;
    std::optional<std::filesystem::path> diskDirectory_;
    // Most recently used first.
    std::list<MemoryEntry> memory_;
    std::unordered_map<std::string, std::list<MemoryEntry>::iterator> memoryIndex_;
    std::size_t memoryUsage_ = 0;
    std::unique_ptr<Database> database_;
};

} // namespace qz
