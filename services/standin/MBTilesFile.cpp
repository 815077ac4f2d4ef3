/*
 * Hands out raw tile blobs from an SQLite package through one SELECT that is prepared once and
 * kept with the connection. Opening checks the path, opens the database, prepares the SELECT and
 * then copies three metadata strings, so a package without the expected columns is refused before
 * a tile is requested. Lookups rebind that shared statement under the mutex.
 */
#include "MBTilesFile.h"

#include <sqlite3.h>

namespace qz {
namespace {

std::string metadataValue(sqlite3 *database, const char *name) {
    sqlite3_stmt *statement = nullptr;
    std::string value;
    // Without a metadata table the prepare fails and the value stays empty; sqlite3_finalize does
    // nothing with the null statement that is left.
    if (sqlite3_prepare_v2(database, "SELECT value FROM metadata WHERE name = ?1", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        if (const unsigned char *text = sqlite3_column_text(statement, 0))
            value = reinterpret_cast<const char *>(text);
    }
    sqlite3_finalize(statement);
    return value;
}

} // namespace

std::shared_ptr<MBTilesFile> MBTilesFile::open(const std::filesystem::path &path, std::string &error) {
    std::shared_ptr<MBTilesFile> file(new MBTilesFile());
    file->path_ = path;
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) {
        error = "no such file";
        return nullptr;
    }
    // Read-only and never created: a mistyped name must not leave an empty database behind.
    if (sqlite3_open_v2(path.c_str(), &file->database_, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite leaves a handle to read the message from even when opening fails, and the
        // destructor of file closes it.
        error = std::string("cannot be opened: ") + sqlite3_errmsg(file->database_);
        return nullptr;
    }
    const char *select =
        "SELECT tile_data FROM tiles WHERE zoom_level = ?1 AND tile_column = ?2 AND tile_row = ?3";
    // SQLite reads the file's header lazily, so a file that is no database is first noticed here,
    // not at the open.
    if (sqlite3_prepare_v2(file->database_, select, -1, &file->select_, nullptr) != SQLITE_OK) {
        const std::string reason = sqlite3_errmsg(file->database_);
        error = reason.find("not a database") != std::string::npos
                    ? "not an SQLite database"
                    : "not an MBTiles package (" + reason + ")";
        return nullptr;
    }
    file->attribution_ = metadataValue(file->database_, "attribution");
    file->name_ = metadataValue(file->database_, "name");
    file->format_ = metadataValue(file->database_, "format");
    return file;
}

MBTilesFile::~MBTilesFile() {
    sqlite3_finalize(select_);
    sqlite3_close_v2(database_);
}

std::optional<std::vector<uint8_t>> MBTilesFile::tile(const TileAddress &tile) const {
    std::lock_guard lock(mutex_);
    // With four tiles per side, y 0 in the north becomes row 3.
    const int southRow = tile.tilesPerSide() - 1 - tile.y;
    sqlite3_reset(select_);
    sqlite3_bind_int(select_, 1, tile.z);
    sqlite3_bind_int(select_, 2, tile.x);
    sqlite3_bind_int(select_, 3, southRow);
    if (sqlite3_step(select_) != SQLITE_ROW)
        return std::nullopt;
    // The blob belongs to the statement and dies with the reset below, so the bytes are copied out
    // first.
    const auto *bytes = static_cast<const uint8_t *>(sqlite3_column_blob(select_, 0));
    const int size = sqlite3_column_bytes(select_, 0);
    std::optional<std::vector<uint8_t>> data;
    if (bytes && size > 0)
        data.emplace(bytes, bytes + size);
    sqlite3_reset(select_);
    return data;
}

} // namespace qz
