#pragma once

#include "TileAddress.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qz {

// A tile package in the MBTiles layout: an SQLite file with a `tiles` table (zoom_level,
// tile_column, tile_row counted from the south edge, tile_data) and a `metadata` table of
// name/value pairs. Opened read-only; thread-safe.
class MBTilesFile {
public:
    // None, with `error` set to one clause, when the file is missing, is no SQLite database or has
    // no `tiles` table of that layout.
    static std::shared_ptr<MBTilesFile> open(const std::filesystem::path &path, std::string &error);
    ~MBTilesFile();

    MBTilesFile(const MBTilesFile &) = delete;
    MBTilesFile &operator=(const MBTilesFile &) = delete;

    const std::filesystem::path &path() const { return path_; }
    // The metadata's "attribution" (credit owed for the tiles), "name" and "format"; empty when absent.
    const std::string &attribution() const { return attribution_; }
    const std::string &name() const { return name_; }
    const std::string &format() const { return format_; }

    // The stored bytes of the tile (y from the north edge); none when the package lacks it.
    std::optional<std::vector<uint8_t>> tile(const TileAddress &tile) const;

private:
    MBTilesFile() = default;

    std::filesystem::path path_;
    sqlite3 *database_ = nullptr;
    sqlite3_stmt *select_ = nullptr;
    mutable std::mutex mutex_;
    std::string attribution_, name_, format_;
};

} // namespace qz
