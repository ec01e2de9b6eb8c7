#include "core/store/library.hpp"
#include "core/store/store.hpp"

#include "store_support.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace veskaro;
using veskaro::testing::raw_exec;
using veskaro::testing::raw_query;
using veskaro::testing::TempFolder;

namespace {

std::vector<std::string> const all_columns {
    "id", "title", "developer", "engine", "dev_status", "latest_version", "thread_updated", "changelog",
    "cover_url", "cover_file", "installed_version", "played_version", "added_at", "details_at", "checked_at",
    "game_dir", "launch_path", "local_engine", "playtime_secs", "sessions", "last_played", "notes", "rating",
    "labels", "muted",
};

std::vector<std::string> games_columns(std::filesystem::path const& file)
{
    std::vector<std::string> names;
    for (auto const& row : raw_query(file, "SELECT name FROM pragma_table_info('games') ORDER BY cid"))
        names.push_back(row[0]);
    return names;
}

std::string user_version(std::filesystem::path const& file)
{
    return raw_query(file, "PRAGMA user_version").at(0).at(0);
}

std::string const schema_v3_additions = "ALTER TABLE games ADD COLUMN notes TEXT NOT NULL DEFAULT '';"
                                        "ALTER TABLE games ADD COLUMN rating INTEGER NOT NULL DEFAULT 0;"
                                        "ALTER TABLE games ADD COLUMN labels TEXT NOT NULL DEFAULT '[]';"
                                        "ALTER TABLE games ADD COLUMN muted INTEGER NOT NULL DEFAULT 0;";

std::string journal_mode(std::filesystem::path const& file)
{
    return raw_query(file, "PRAGMA journal_mode").at(0).at(0);
}

}

TEST(OpenLibrary, CreatesANewLibraryAtTheCurrentSchema)
{
    TempFolder dir;
    auto const file = dir.path() / "library.sqlite3";
    {
        auto db = open_library(file);
        ASSERT_TRUE(db) << db.error().message;
        EXPECT_EQ(list_games(*db).value().size(), 0u);
    }
    EXPECT_EQ(user_version(file), "3");
    EXPECT_EQ(journal_mode(file), "wal");
    EXPECT_EQ(games_columns(file), all_columns);
    auto const tables = raw_query(file, "SELECT name FROM sqlite_master ORDER BY name");
    ASSERT_EQ(tables.size(), 3u); // games, meta and the index behind meta's primary key
    EXPECT_EQ(tables[0][0], "games");
    EXPECT_EQ(tables[1][0], "meta");
}

TEST(OpenLibrary, UpgradesOldSchemasKeepingTheirRows)
{
    struct Case { char const* name; int version; std::string schema; };
    Case const cases[] = {
        { "version 0 with tables", 0, veskaro::testing::schema_v1 },
        { "version -1 with tables", -1, veskaro::testing::schema_v1 },
        { "version 1", 1, veskaro::testing::schema_v1 },
        { "version 2", 2, std::string(veskaro::testing::schema_v1) + veskaro::testing::schema_v2_additions },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        auto const file = dir.path() / "library.sqlite3";
        raw_exec(file, c.schema + R"(
            INSERT INTO games (id, title, developer, engine, dev_status, latest_version, thread_updated,
                cover_file, installed_version, added_at)
            VALUES (42, 'Old Game', 'Dev', 'renPy', 'onHold', '0.3', '2024-05-01', '/c/42.jpg', '0.2', 1700000000);
            INSERT INTO meta (key, value) VALUES ('last_check', '1700000100');
            PRAGMA user_version = )" + std::to_string(c.version) + ";");

        auto db = open_library(file);
        ASSERT_TRUE(db) << db.error().message;
        EXPECT_EQ(games_columns(file), all_columns);
        EXPECT_EQ(user_version(file), "3");

        auto game = get_game(*db, 42);
        ASSERT_TRUE(game) << game.error().message;
        ASSERT_TRUE(game->has_value());
        auto const& g = **game;
        EXPECT_EQ(g.title, "Old Game");
        EXPECT_EQ(g.engine, Engine::RenPy);
        EXPECT_EQ(g.dev_status, DevStatus::OnHold);
        EXPECT_EQ(g.installed_version, "0.2");
        EXPECT_EQ(g.cover_file, "/c/42.jpg");
        EXPECT_EQ(g.added_at, 1700000000);
        EXPECT_EQ(g.game_dir, std::nullopt);
        EXPECT_EQ(g.local_engine, std::nullopt);
        EXPECT_EQ(g.last_played, std::nullopt);
        EXPECT_EQ(g.playtime_secs, 0);
        EXPECT_EQ(g.sessions, 0);
        EXPECT_EQ(g.notes, "");
        EXPECT_EQ(g.rating, 0);
        EXPECT_TRUE(g.labels.empty());
        EXPECT_FALSE(g.muted);
        EXPECT_EQ(raw_query(file, "SELECT labels, notes FROM games")[0], (std::vector<std::string> { "[]", "" }));
        EXPECT_EQ(meta_get(*db, "last_check").value(), "1700000100");
    }
}

TEST(OpenLibrary, ReopeningACurrentLibraryChangesNothingButTheVersion)
{
    TempFolder dir;
    auto const file = dir.path() / "library.sqlite3";
    ASSERT_TRUE(open_library(file));
    raw_exec(file, "INSERT INTO meta (key, value) VALUES ('k', 'v'); PRAGMA user_version = 3;");
    auto db = open_library(file);
    ASSERT_TRUE(db) << db.error().message;
    EXPECT_EQ(meta_get(*db, "k").value(), "v");
    EXPECT_EQ(games_columns(file), all_columns);
}

// Every file the program can find at the library's path besides its own of today and before:
// another program's tables at any stored version, and ours from a newer version. Each is refused
// with its sentence from reads alone, in rollback-journal and in write-ahead mode.
TEST(OpenLibrary, RefusesForeignAndNewerFilesLeavingThemByteForByte)
{
    std::string const ours = std::string(veskaro::testing::schema_v1) + veskaro::testing::schema_v2_additions + schema_v3_additions
        + "INSERT INTO games (id, title, engine, dev_status, latest_version, added_at) VALUES (1, 't', 'other', 'ongoing', '1', 0);";
    std::string const other = "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes VALUES (1, 'x');";
    enum class Verdict { Foreign, Newer };
    // Whether each is ours at a version above this program's, and at one of 0 or less.
    struct Contents { char const* name; std::string schema; bool ours_ahead; bool ours_at_zero; };
    Contents const contents[] = {
        { "other tables", other, false, false },
        { "our tables", ours, true, true },
        // A newer version may add tables and columns, so past our version they are not foreign.
        { "our tables and a newer version's", ours + "ALTER TABLE games ADD COLUMN future TEXT; CREATE TABLE shelves (id INTEGER);",
            true, false },
        { "our first version's tables", std::string(veskaro::testing::schema_v1), false, true },
        { "no tables", "", false, true },
    };
    struct Version { std::int64_t value; bool ahead; };
    Version const versions[] = { { -1, false }, { 0, false }, { 4, true }, { 99, true }, { 2147483647, true } };

    auto const read_bytes = [](std::filesystem::path const& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (bool const wal : { false, true }) {
        for (auto const& c : contents) {
            for (auto const& v : versions) {
                // Ours at a version this program reads is opened: not a case here.
                if (!v.ahead && c.ours_at_zero)
                    continue;
                Verdict const verdict = v.ahead && c.ours_ahead ? Verdict::Newer : Verdict::Foreign;
                SCOPED_TRACE(std::string(c.name) + ", version " + std::to_string(v.value) + (wal ? ", write-ahead" : ", rollback journal"));
                TempFolder temp;
                // Characters that mean something in an SQLite URI stay part of the path.
                auto const dir = temp.path() / "data ?#%20&";
                std::filesystem::create_directory(dir);
                auto const file = dir / "library.sqlite3";
                raw_exec(file, (wal ? "PRAGMA journal_mode = WAL;" : "") + c.schema + "PRAGMA user_version = " + std::to_string(v.value) + ";");
                auto const before = read_bytes(file);
                ASSERT_GE(before.size(), 100u);
                ASSERT_EQ(before[18], wal ? 2 : 1); // the header's write and read versions name the journal mode
                ASSERT_EQ(before[19], wal ? 2 : 1);

                auto db = open_library(file);
                ASSERT_FALSE(db);
                EXPECT_EQ(db.error().message, verdict == Verdict::Newer
                        ? "the library was written by a newer Veskaro (schema " + std::to_string(v.value) + ", this one reads up to 3)"
                        : file.string() + " is not a Veskaro library: it holds another program's tables."
                                          " It was left unchanged; move it away to start a new library");
                auto const after = read_bytes(file);
                EXPECT_TRUE(after == before) << "the file changed; its header's journal bytes are now "
                                             << int(after.at(18)) << " and " << int(after.at(19));
                std::vector<std::string> beside;
                for (auto const& entry : std::filesystem::directory_iterator(dir))
                    beside.push_back(entry.path().filename().string());
                EXPECT_EQ(beside, std::vector<std::string> { "library.sqlite3" });
            }
        }
    }
}

// A run that ended before its write-ahead log went into the file leaves the file's own pages
// behind what the log holds: the judgement follows the log.
TEST(OpenLibrary, JudgesAFileByWhatItsWriteAheadLogHolds)
{
    TempFolder dir;
    auto const file = dir.path() / "library.sqlite3";
    ASSERT_TRUE(open_library(file));
    auto const copy = dir.path() / "copy";
    std::filesystem::create_directory(copy);
    {
        // Copied while a newer run's change is still only in the log, as a kill would leave it.
        sqlite3* writer = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(writer, "PRAGMA user_version = 4;", nullptr, nullptr, nullptr), SQLITE_OK);
        for (auto const* suffix : { "", "-wal" })
            std::filesystem::copy_file(file.string() + suffix, (copy / "library.sqlite3").string() + suffix);
        sqlite3_close(writer);
    }
    ASSERT_EQ(raw_query(file, "PRAGMA user_version").at(0).at(0), "4");

    auto db = open_library(copy / "library.sqlite3");
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().message, "the library was written by a newer Veskaro (schema 4, this one reads up to 3)");
}

TEST(OpenLibrary, FinishesAnUpgradeCutShortOnTheNextOpen)
{
    // Each case is the state a migration leaves when the program dies between two statements:
    // the script's first statements ran, "user_version" still holds the old version.
    struct Case { char const* name; std::string state; };
    Case const cases[] = {
        { "inside the version 1 script", "CREATE TABLE games (id INTEGER PRIMARY KEY, title TEXT NOT NULL,"
            " developer TEXT NOT NULL DEFAULT '', engine TEXT NOT NULL, dev_status TEXT NOT NULL,"
            " latest_version TEXT NOT NULL, thread_updated TEXT, changelog TEXT, cover_url TEXT, cover_file TEXT,"
            " installed_version TEXT, played_version TEXT, added_at INTEGER NOT NULL, details_at INTEGER,"
            " checked_at INTEGER);" },
        { "inside the version 2 script", std::string(veskaro::testing::schema_v1)
            + "ALTER TABLE games ADD COLUMN game_dir TEXT; ALTER TABLE games ADD COLUMN launch_path TEXT;"
              "PRAGMA user_version = 1;" },
        { "inside the version 3 script", std::string(veskaro::testing::schema_v1) + veskaro::testing::schema_v2_additions
            + "ALTER TABLE games ADD COLUMN notes TEXT NOT NULL DEFAULT ''; PRAGMA user_version = 2;" },
        { "inside the version 2 script of a new file", std::string(veskaro::testing::schema_v1)
            + "ALTER TABLE games ADD COLUMN game_dir TEXT; PRAGMA user_version = 0;" },
        { "after the last script, before the version", std::string(veskaro::testing::schema_v1)
            + veskaro::testing::schema_v2_additions
            + "ALTER TABLE games ADD COLUMN notes TEXT NOT NULL DEFAULT '';"
              "ALTER TABLE games ADD COLUMN rating INTEGER NOT NULL DEFAULT 0;"
              "ALTER TABLE games ADD COLUMN labels TEXT NOT NULL DEFAULT '[]';"
              "ALTER TABLE games ADD COLUMN muted INTEGER NOT NULL DEFAULT 0;"
              "PRAGMA user_version = 2;" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        auto const file = dir.path() / "library.sqlite3";
        raw_exec(file, c.state + "INSERT INTO games (id, title, engine, dev_status, latest_version, added_at)"
                                 " VALUES (7, 'Kept', 'unity', 'ongoing', '1.0', 1);");
        auto db = open_library(file);
        ASSERT_TRUE(db) << db.error().message;
        EXPECT_EQ(user_version(file), "3");
        EXPECT_EQ(games_columns(file), all_columns);
        auto const game = get_game(*db, 7);
        ASSERT_TRUE(game && game->has_value());
        EXPECT_EQ((*game)->title, "Kept");
        EXPECT_TRUE(meta_set(*db, "k", "v")); // the meta table exists too
    }
}

TEST(OpenLibrary, RefusesAnotherProgramsDatabaseLeavingEveryByte)
{
    // Files whose tables no run of ours can have left at their stored version.
    struct Case { char const* name; std::string schema; };
    Case const cases[] = {
        { "a games table of its own", "CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, score REAL);"
                                      "INSERT INTO games VALUES (1, 'chess', 2.5);" },
        { "our columns and one more", std::string(veskaro::testing::schema_v1) + "ALTER TABLE games ADD COLUMN price REAL;"
                                      "PRAGMA user_version = 0;" },
        { "no games but other tables", "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);" },
        { "a meta table of its own", "CREATE TABLE meta (name TEXT, value BLOB);" },
        { "our tables and an index", std::string(veskaro::testing::schema_v1) + "CREATE INDEX by_title ON games (title);"
                                     "PRAGMA user_version = 0;" },
        { "version 1, a games table of its own", "CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT);"
                                                 "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                                                 "INSERT INTO games VALUES (1, 'chess'); PRAGMA user_version = 1;" },
        { "version 1, our games without meta", "CREATE TABLE games (id INTEGER PRIMARY KEY, title TEXT NOT NULL,"
            " developer TEXT NOT NULL DEFAULT '', engine TEXT NOT NULL, dev_status TEXT NOT NULL,"
            " latest_version TEXT NOT NULL, thread_updated TEXT, changelog TEXT, cover_url TEXT, cover_file TEXT,"
            " installed_version TEXT, played_version TEXT, added_at INTEGER NOT NULL, details_at INTEGER,"
            " checked_at INTEGER); PRAGMA user_version = 1;" },
        { "version 2, another program's tables", "CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, version TEXT);"
                                                 "CREATE TABLE settings (key TEXT, value TEXT); PRAGMA user_version = 2;" },
        { "version 2 without the second script's columns", std::string(veskaro::testing::schema_v1) + "PRAGMA user_version = 2;" },
        { "version 3, another program's games", "CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT);"
                                                "PRAGMA user_version = 3;" },
        { "version 3 without the third script's columns", std::string(veskaro::testing::schema_v1)
            + veskaro::testing::schema_v2_additions + "PRAGMA user_version = 3;" },
        { "version 3 with no tables", "PRAGMA user_version = 3;" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        auto const file = dir.path() / "library.sqlite3";
        raw_exec(file, c.schema);
        auto const read_bytes = [&] {
            std::ifstream in(file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        auto const before = read_bytes();

        auto db = open_library(file);
        ASSERT_FALSE(db);
        EXPECT_EQ(db.error().message, file.string() + " is not a Veskaro library: it holds another program's tables."
                                                      " It was left unchanged; move it away to start a new library");
        EXPECT_EQ(read_bytes(), before);
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
    }
}

TEST(OpenLibrary, AnswersSqlitesOwnMessageWhenTheFileCannotBeOpened)
{
    TempFolder dir;
    auto const inside_missing_folder = dir.path() / "no-such-folder" / "library.sqlite3";
    auto db = open_library(inside_missing_folder);
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().message, "unable to open database file");

    // A path longer than SQLite's file layer takes names that cause; a shorter one still opens.
    auto long_folder = dir.path();
    while (long_folder.native().size() < 600)
        long_folder /= std::string(100, 'd');
    std::filesystem::create_directories(long_folder);
    db = open_library(long_folder / "library.sqlite3");
    ASSERT_FALSE(db);
    EXPECT_TRUE(db.error().message.starts_with("the path is too long (")) << db.error().message;
    EXPECT_TRUE(db.error().message.ends_with((long_folder / "library.sqlite3").string())) << db.error().message;
    auto short_folder = dir.path();
    while (short_folder.native().size() < 400)
        short_folder /= std::string(50, 's');
    std::filesystem::create_directories(short_folder);
    EXPECT_TRUE(open_library(short_folder / "library.sqlite3"));

    auto const not_a_database = dir.path() / "garbage.sqlite3";
    std::ofstream(not_a_database) << std::string(4096, 'x');
    db = open_library(not_a_database);
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().message, "file is not a database");
}

TEST(RelocateCoverPaths, PointsOutsidePathsAtTheCoversFolderWhereTheFileExists)
{
    TempFolder dir;
    auto const covers = dir.path() / "data" / "covers";
    std::filesystem::create_directories(covers);
    std::filesystem::create_directories(dir.path() / "data" / "COVERS");
    for (auto const* name : { "7.jpg", "8.png" })
        std::ofstream(covers / name) << "img";

    auto const file = dir.path() / "library.sqlite3";
    auto db = open_library(file);
    ASSERT_TRUE(db) << db.error().message;

    auto const c = covers.string();
    auto const old = (dir.path() / "old" / "covers").string();
    struct Case { std::int64_t id; std::optional<std::string> stored; std::optional<std::string> after; };
    std::vector<Case> const cases {
        { 1, c + "/7.jpg", c + "/7.jpg" },                // already in place
        { 2, c + "//7.jpg", c + "//7.jpg" },              // doubled separator: same folder
        { 3, c + "/./7.jpg", c + "/./7.jpg" },            // "." part: same folder
        { 4, c + "/7.jpg/", c + "/7.jpg/" },              // trailing separator: same folder
        { 5, old + "/7.jpg", c + "/7.jpg" },              // moved data folder
        { 6, old + "/9.jpg", old + "/9.jpg" },            // no such file in covers
        { 7, "8.png", c + "/8.png" },                      // bare file name
        { 8, "", "" },                                     // empty
        { 9, old + "/..", old + "/.." },                   // no file name
        { 10, "/", "/" },                                  // bare root
        { 11, (dir.path() / "data" / "COVERS" / "7.jpg").string(), c + "/7.jpg" }, // letter case counts
        { 12, std::nullopt, std::nullopt },
    };
    for (auto const& row : cases) {
        ASSERT_TRUE(insert_game(*db, row.id, GameDetails { .title = "g" }));
        ASSERT_TRUE(set_cover_file(*db, row.id, row.stored));
    }

    auto changed = relocate_cover_paths(*db, covers);
    ASSERT_TRUE(changed) << changed.error().message;
    EXPECT_EQ(*changed, 3u);
    for (auto const& row : cases)
        EXPECT_EQ(get_game(*db, row.id).value()->cover_file, row.after) << "row " << row.id;

    // A covers folder named with a trailing separator is the same folder: nothing left to change.
    changed = relocate_cover_paths(*db, covers.string() + "/");
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed, 0u);
}

TEST(RelocateCoverPaths, FailsOnAnUnreadableRowBeforeChangingAny)
{
    TempFolder dir;
    auto const covers = dir.path() / "covers";
    std::filesystem::create_directories(covers);
    std::ofstream(covers / "1.jpg") << "img";
    auto const file = dir.path() / "library.sqlite3";
    auto db = open_library(file);
    ASSERT_TRUE(db);
    raw_exec(file, "INSERT INTO games (id, title, engine, dev_status, latest_version, added_at, cover_file) VALUES"
                   " (1, 'a', 'other', 'ongoing', '1', 0, '/elsewhere/1.jpg'),"
                   " (2, 'b', 'other', 'ongoing', '1', 0, x'00ff');");
    auto changed = relocate_cover_paths(*db, covers);
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().message, "column \"cover_file\" holds a blob where text is expected");
    EXPECT_EQ(get_game(*db, 1).value()->cover_file, "/elsewhere/1.jpg");
}

TEST(RelocateCoverPaths, LeavesAPathThatCannotBeWrittenAsText)
{
    TempFolder dir;
    auto const covers = dir.path() / "cov\xFF" "ers";
    std::filesystem::create_directories(covers);
    std::ofstream(covers / "1.jpg") << "img";
    auto db = open_library(dir.path() / "library.sqlite3");
    ASSERT_TRUE(db);
    ASSERT_TRUE(insert_game(*db, 1, GameDetails { .title = "t" }));
    ASSERT_TRUE(set_cover_file(*db, 1, "/elsewhere/1.jpg"));
    auto const changed = relocate_cover_paths(*db, covers);
    ASSERT_TRUE(changed) << changed.error().message;
    EXPECT_EQ(*changed, 0u);
    EXPECT_EQ(get_game(*db, 1).value()->cover_file, "/elsewhere/1.jpg");
}
