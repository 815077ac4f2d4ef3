/*
 * Writes small SQLite tile packages for tests to open. The metadata goes in first, then the tiles
 * table if wanted, then one row for each tile given. The path should not hold a package yet,
 * because creating the tables again would fail.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace qz {

struct StoredTile {
    int z, column, southRow;
    std::vector<uint8_t> data;
};

// A small package as the MBTiles layout has it: rows counted from the south edge, and metadata
// with a name, a format and an attribution.
inline void writePackage(const std::filesystem::path &path, const std::vector<StoredTile> &tiles,
                         bool withTilesTable = true) {
    sqlite3 *database = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
    std::string schema = "CREATE TABLE metadata (name TEXT, value TEXT);"
                         "INSERT INTO metadata VALUES ('name', 'fixture'), ('format', 'png'),"
                         " ('attribution', 'Fixture tiles, public domain');";
    // Without this table the tile list has to be empty, since preparing an insert into a missing
    // table fails.
    if (withTilesTable)
        schema +=
            "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);";
    ASSERT_EQ(sqlite3_exec(database, schema.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    for (const StoredTile &tile : tiles) {
        sqlite3_stmt *insert = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(database, "INSERT INTO tiles VALUES (?1, ?2, ?3, ?4)", -1, &insert, nullptr),
            SQLITE_OK);
        sqlite3_bind_int(insert, 1, tile.z);
        sqlite3_bind_int(insert, 2, tile.column);
        sqlite3_bind_int(insert, 3, tile.southRow);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes during the call.
        sqlite3_bind_blob(insert, 4, tile.data.data(), int(tile.data.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        // Statements have to be finalized before the close below, which otherwise returns
        // SQLITE_BUSY and leaves the database open.
        sqlite3_finalize(insert);
    }
    sqlite3_close(database);
}

} // namespace qz
