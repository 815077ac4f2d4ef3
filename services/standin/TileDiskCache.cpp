/*
 * Keeps byte strings as files under one folder and counts how reads turn out. A write fills a
 * temporary file beside its target and renames it into place; a read takes the whole file under
 * the final name or reports nothing. With an empty folder path both calls stop before touching the
 * disk.
 */
#include "TileDiskCache.h"

#include "Support/Log.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace qz {

TileDiskCache::TileDiskCache(std::filesystem::path directory) : directory_(std::move(directory)) {}

std::optional<std::string> TileDiskCache::read(std::string_view key) {
    if (!directory_.empty()) {
        std::ifstream file(directory_ / key, std::ios::binary);
        if (file) {
            std::ostringstream bytes;
            bytes << file.rdbuf();
            if (file.good() || file.eof()) {
                ++hits_;
                return std::move(bytes).str();
            }
        }
    }
    ++misses_;
    return std::nullopt;
}

void TileDiskCache::write(std::string_view key, std::string_view bytes) {
    if (directory_.empty())
        return;
    std::filesystem::path path = directory_ / key;
    std::filesystem::path temporary = path;
    // The process id and the counter keep two writers of the same key, in one process or in
    // several, from filling the same temporary file: "5.jpg" becomes "5.jpg.tmp.812.0", then
    // "5.jpg.tmp.812.1".
    temporary += ".tmp." + std::to_string(getpid()) + "." + std::to_string(temporaryCounter_++);

    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    bool written = false;
    if (!error) {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), std::streamsize(bytes.size()));
        // Closing flushes the buffer, so a disk that fills up at the end shows in the stream state
        // before the rename.
        file.close();
        written = bool(file);
        if (written)
            std::filesystem::rename(temporary, path, error);
    }
    if (!written || error) {
        std::filesystem::remove(temporary, error);
        // A full or read-only disk fails every write: say so once, keep serving from memory.
        if (!hasLoggedWriteFailure_.exchange(true))
            qzLog("standin: cannot write tiles to " + directory_.string() + "; serving them uncached");
    }
}

} // namespace qz
