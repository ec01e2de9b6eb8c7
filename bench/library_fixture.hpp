#pragma once

// A generated library for the store's benchmarks: every kind of field filled in some rows, the
// titles in no particular order.

#include "bench_support.hpp"

#include "core/store/library.hpp"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace veskaro::bench {

struct BenchLibrary {
    std::filesystem::path folder;
    Database db;

    ~BenchLibrary()
    {
        if (folder.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// The floor of reading the library: sqlite3_step over every row as stored, nothing decoded.
// Answers the number of rows.
inline int bare_step(Database& db)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db.handle(), "SELECT * FROM games", -1, &statement, nullptr);
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW)
        ++rows;
    sqlite3_finalize(statement);
    return rows;
}

// A library of `count` games in a scratch folder of its own, removed with it.
inline BenchLibrary make_bench_library(int count)
{
    auto const folder = make_scratch_folder();
    auto db = open_library(folder / "library.sqlite3");
    if (!db)
        std::abort();
    // One statement, so building the rows takes one commit.
    auto filled = db->execute(R"(
        WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < )" + std::to_string(count) + R"()
        INSERT INTO games (id, title, developer, engine, dev_status, latest_version, thread_updated, cover_url,
            cover_file, installed_version, played_version, added_at, details_at, checked_at, game_dir,
            launch_path, local_engine, playtime_secs, sessions, last_played, notes, rating, labels, muted)
        SELECT 100000 + i,
            CASE i % 3 WHEN 0 THEN 'the ' ELSE 'A ' END || 'Game "' || (i * 7919 % )" + std::to_string(count) + R"() || '" of Summer',
            'Developer ' || (i % 97),
            CASE i % 4 WHEN 0 THEN 'renPy' WHEN 1 THEN 'unity' WHEN 2 THEN 'rpgMaker' ELSE 'html' END,
            CASE i % 5 WHEN 0 THEN 'completed' WHEN 1 THEN 'onHold' WHEN 2 THEN 'abandoned' ELSE 'ongoing' END,
            'v0.' || (i % 13) || '.1',
            '2025-0' || (1 + i % 9) || '-1' || (i % 10),
            'https://attachments.f95zone.to/2025/01/' || i || '_cover.webp',
            CASE WHEN i % 4 = 0 THEN NULL ELSE '/home/user/.local/share/com.drovanel.veskaro/covers/' || i || '.webp' END,
            CASE i % 3 WHEN 0 THEN NULL WHEN 1 THEN '0.' || (i % 13) || '.1' ELSE 'V0.' || (i % 11) || '.1' END,
            CASE WHEN i % 2 = 0 THEN '0.' || (i % 13) || '.1' ELSE NULL END,
            1700000000 + i, 1700000100 + i, 1700000200 + i,
            CASE WHEN i % 3 = 0 THEN NULL ELSE '/home/user/Games/Game ' || i END,
            CASE WHEN i % 3 = 0 THEN NULL ELSE '/home/user/Games/Game ' || i || '/game.sh' END,
            CASE WHEN i % 3 = 0 THEN NULL ELSE 'renPy' END,
            i * 61, i % 40,
            CASE WHEN i % 2 = 0 THEN 1730000000 + i ELSE NULL END,
            CASE WHEN i % 10 = 0 THEN 'Route A done;' || char(10) || 'try route B' ELSE '' END,
            i % 6,
            CASE i % 4 WHEN 0 THEN '[]' WHEN 1 THEN '["favourite"]' ELSE '["favourite","sandbox","later"]' END,
            CASE WHEN i % 17 = 0 THEN 1 ELSE 0 END
        FROM n)");
    if (!filled)
        std::abort();
    return BenchLibrary { folder, std::move(*db) };
}

}
