#pragma once

// Helpers for the store tests: a temporary folder, and raw SQL on a database file that does not
// go through the store, so fixtures of old schemas are built independently of the code under test.

#include <sqlite3.h>

#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace veskaro::testing {

// Runs one or more SQL statements on the file through its own connection; fails the test on error.
inline void raw_exec(std::filesystem::path const& file, std::string const& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    int const rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    std::string const text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text << "\n" << sql;
}

// The answer of a query as rows of texts ("NULL" for NULL), through its own connection.
inline std::vector<std::vector<std::string>> raw_query(std::filesystem::path const& file, std::string const& sql)
{
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    auto const collect = [](void* out, int count, char** values, char**) {
        auto& rows = *static_cast<std::vector<std::vector<std::string>>*>(out);
        rows.emplace_back();
        for (int i = 0; i < count; ++i)
            rows.back().emplace_back(values[i] ? values[i] : "NULL");
        return 0;
    };
    char* message = nullptr;
    int const rc = sqlite3_exec(db, sql.c_str(), collect, &rows, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "") << "\n" << sql;
    sqlite3_free(message);
    sqlite3_close(db);
    return rows;
}

// The schema of version 1, as the first release wrote it.
inline constexpr char const* schema_v1 = R"(
CREATE TABLE games (
    id INTEGER PRIMARY KEY,
    title TEXT NOT NULL,
    developer TEXT NOT NULL DEFAULT '',
    engine TEXT NOT NULL,
    dev_status TEXT NOT NULL,
    latest_version TEXT NOT NULL,
    thread_updated TEXT,
    changelog TEXT,
    cover_url TEXT,
    cover_file TEXT,
    installed_version TEXT,
    played_version TEXT,
    added_at INTEGER NOT NULL,
    details_at INTEGER,
    checked_at INTEGER
);
CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
)";

// What version 2 added to version 1.
inline constexpr char const* schema_v2_additions = R"(
ALTER TABLE games ADD COLUMN game_dir TEXT;
ALTER TABLE games ADD COLUMN launch_path TEXT;
ALTER TABLE games ADD COLUMN local_engine TEXT;
ALTER TABLE games ADD COLUMN playtime_secs INTEGER NOT NULL DEFAULT 0;
ALTER TABLE games ADD COLUMN sessions INTEGER NOT NULL DEFAULT 0;
ALTER TABLE games ADD COLUMN last_played INTEGER;
)";

}
