#include "core/store/library.hpp"
#include "core/store/store.hpp"

#include "store_support.hpp"
#include "support/child_process.hpp"
#include "support/small_disk.hpp"
#include "support/unprivileged.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <ranges>
#include <sys/wait.h>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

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

std::string read_bytes(std::filesystem::path const& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string names(std::map<std::string, std::string> const& files)
{
    std::string listed;
    for (auto const& name : files | std::views::keys)
        listed += (listed.empty() ? "" : ", ") + name;
    return listed;
}

// Every entry under the folder, by its path inside it, with a regular file's bytes; a link is
// listed as where it leads, not followed.
std::map<std::string, std::string> files_in(std::filesystem::path const& folder)
{
    std::map<std::string, std::string> files;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(folder)) {
        auto const name = entry.path().lexically_relative(folder).string();
        if (entry.is_symlink())
            files[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
        else
            files[name] = entry.is_regular_file() ? read_bytes(entry.path()) : "not a file";
    }
    return files;
}

std::string journal_mode(std::filesystem::path const& file)
{
    return raw_query(file, "PRAGMA journal_mode").at(0).at(0);
}

// Another process that runs `sql` on the file and then holds what it took until the handle goes.
class LockHolder {
public:
    LockHolder(pid_t child, int release)
        : m_child(child)
        , m_release(release)
    {
    }
    LockHolder(LockHolder&& other) noexcept
        : m_child(std::exchange(other.m_child, -1))
        , m_release(std::exchange(other.m_release, -1))
    {
    }
    LockHolder(LockHolder const&) = delete;
    ~LockHolder()
    {
        if (m_child < 0)
            return;
        ::close(m_release);
        int status = 0;
        while (::waitpid(m_child, &status, 0) < 0 && errno == EINTR) { }
    }

private:
    pid_t m_child { -1 };
    int m_release { -1 };
};

std::expected<LockHolder, std::string> hold_in_another_process(std::filesystem::path const& file, std::string const& sql)
{
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0)
        return std::unexpected(std::string("pipe failed"));
    pid_t const child = ::fork();
    if (child < 0)
        return std::unexpected(std::string("fork failed"));
    if (child == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        sqlite3* db = nullptr;
        char const answer = sqlite3_open(file.c_str(), &db) == SQLITE_OK && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        char ignored = 0;
        (void)!::read(release[0], &ignored, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    LockHolder holder(child, release[1]);
    char answer = 0;
    bool const held = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
    if (!held)
        return std::unexpected("the other process could not run " + sql);
    return holder;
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

// A program killed before its write-ahead log went into the file leaves the file's own pages
// behind what the log holds, with the log and its shared-memory index beside it; a copy may lack
// the index. The library is judged by what the log holds, and a file refused for it keeps its
// bytes and its log's: only an index that was there may change, and nothing is made beside them.
TEST(OpenLibrary, JudgesAFileByItsWriteAheadLogWritingNeitherWhenRefused)
{
    struct Case { char const* name; bool ours; std::string logged; std::optional<std::string> refusal; };
    Case const cases[] = {
        { "another program's tables", false,
            "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes VALUES (1, 'x');",
            " is not a Veskaro library: it holds another program's tables. It was left unchanged; move it away to start a new library" },
        { "a newer version of ours", true, "PRAGMA user_version = 4;",
            "the library was written by a newer Veskaro (schema 4, this one reads up to 3)" },
        { "a game of ours", true,
            "INSERT INTO games (id, title, engine, dev_status, latest_version, added_at) VALUES (7, 'Logged', 'unity', 'ongoing', '1', 0);",
            std::nullopt },
    };
    // A writer that ends as a kill ends it: without closing, so nothing of the log goes into the file.
    auto const write_and_end = [](std::filesystem::path const& file, std::string const& sql) {
        return veskaro::testing::run_in_child([&]() -> std::expected<std::string, std::string> {
            sqlite3* db = nullptr;
            if (sqlite3_open(file.c_str(), &db) != SQLITE_OK || sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                return std::unexpected(std::string(sqlite3_errmsg(db)));
            return std::string();
        });
    };
    for (auto const& c : cases) {
        for (bool const indexed : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (indexed ? ", with the index" : ", without the index"));
            TempFolder dir;
            auto const file = dir.path() / "library.sqlite3";
            // The file alone is a library this program opens: new, or of today's version.
            if (c.ours)
                ASSERT_TRUE(open_library(file));
            else
                raw_exec(file, "PRAGMA journal_mode = WAL; CREATE TABLE gone (x); DROP TABLE gone;");
            auto const base = read_bytes(file);
            auto const written = write_and_end(file, c.logged);
            ASSERT_TRUE(written) << written.error();
            ASSERT_TRUE(read_bytes(file) == base) << "the writer wrote the file, not only its log";
            ASSERT_GT(std::filesystem::file_size(file.string() + "-wal"), 0u);
            ASSERT_TRUE(std::filesystem::exists(file.string() + "-shm"));
            if (!indexed)
                std::filesystem::remove(file.string() + "-shm");
            auto const before = files_in(dir.path());

            auto db = open_library(file);
            if (!c.refusal) {
                ASSERT_TRUE(db) << db.error().message;
                auto const game = get_game(*db, 7);
                ASSERT_TRUE(game && game->has_value());
                EXPECT_EQ((*game)->title, "Logged");
                continue;
            }
            ASSERT_FALSE(db);
            EXPECT_EQ(db.error().message, c.ours ? *c.refusal : file.string() + *c.refusal);
            auto after = files_in(dir.path());
            if (indexed && after.contains("library.sqlite3-shm"))
                after["library.sqlite3-shm"] = before.at("library.sqlite3-shm");
            EXPECT_TRUE(after == before) << "changed, or now beside it: " << names(after);
            EXPECT_TRUE(read_bytes(file) == base) << "the log went into the file";
        }
    }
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
        auto const before = read_bytes(file);

        auto db = open_library(file);
        ASSERT_FALSE(db);
        EXPECT_EQ(db.error().message, file.string() + " is not a Veskaro library: it holds another program's tables."
                                                      " It was left unchanged; move it away to start a new library");
        EXPECT_EQ(read_bytes(file), before);
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
    }
}

// Paths the library can't be used at, each refused with a sentence naming the file and what is
// wrong, before the database makes anything beside it. Run as an ordinary user: root may write
// what is read-only for others.
TEST(OpenLibrary, RefusesAPathItCannotUseSayingWhyAndMakingNothing)
{
    if (auto const missing = veskaro::testing::no_unprivileged_user())
        GTEST_SKIP() << *missing;
    namespace fs = std::filesystem;
    auto const make_library = [](fs::path const& file) { ASSERT_TRUE(open_library(file)); };
    auto const read_only = [](fs::path const& path) { fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove); };
    // Each makes its case in the data folder and answers the sentence that refuses it.
    struct Case { char const* name; std::function<std::string(fs::path const& folder, fs::path const& file)> arrange; };
    std::string const move_away = ". It was left unchanged; move it away to start a new library";
    Case const cases[] = {
        { "a folder at the path", [&](auto const&, auto const& file) {
             fs::create_directory(file);
             return file.string() + " is a folder, not a library file" + move_away;
         } },
        { "a named pipe at the path", [&](auto const&, auto const& file) {
             EXPECT_EQ(::mkfifo(file.c_str(), 0644), 0);
             return file.string() + " is a named pipe, not a library file" + move_away;
         } },
        // Where the link leads the database would make a new, empty library.
        { "a link to a file that is not there", [](auto const&, auto const& file) {
             fs::create_symlink("moved.sqlite3", file);
             return file.string() + " is a link to " + (file.parent_path() / "moved.sqlite3").string() + ", which does not exist."
                                    " Bring that file back, or remove the link to start a new library";
         } },
        { "a read-only library", [&](auto const&, auto const& file) {
             make_library(file);
             read_only(file);
             return file.string() + " can't be written: it is read-only";
         } },
        { "an unreadable library", [&](auto const&, auto const& file) {
             make_library(file);
             fs::permissions(file, fs::perms::none);
             return file.string() + " can't be read: reading it is not allowed";
         } },
        { "a read-only log beside the library", [&](auto const&, auto const& file) {
             make_library(file);
             std::ofstream(file.string() + "-wal").flush();
             read_only(file.string() + "-wal");
             return file.string() + "-wal can't be written: it is read-only";
         } },
        { "a library in a read-only folder", [&](auto const& folder, auto const& file) {
             make_library(file);
             read_only(folder);
             return "the folder " + folder.string() + " can't be written: it is read-only";
         } },
        { "a new library in a read-only folder", [&](auto const& folder, auto const&) {
             read_only(folder);
             return "the folder " + folder.string() + " can't be written: it is read-only";
         } },
        { "a new library in a folder that is not there", [](auto const& folder, auto const&) {
             fs::remove(folder);
             return "the folder " + folder.string() + " does not exist";
         } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        auto const folder = temp.path() / "data";
        fs::create_directory(folder);
        auto const file = folder / "library.sqlite3";
        auto const refusal = c.arrange(folder, file);
        veskaro::testing::hand_over(temp.path());
        auto const before = files_in(temp.path());

        auto const seen = veskaro::testing::run_unprivileged([&] {
            auto const db = open_library(file);
            return db ? std::string("opened") : db.error().message;
        });
        ASSERT_TRUE(seen) << seen.error();
        EXPECT_EQ(*seen, refusal);
        auto const after = files_in(temp.path());
        EXPECT_TRUE(after == before) << "changed, or now there: " << names(after);
        std::error_code error;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
    }
}

// Root writes what is read-only for others, but not on a disk mounted read-only.
TEST(OpenLibrary, RefusesALibraryOnAReadOnlyDiskForRootToo)
{
    TempFolder temp;
    auto const kept = temp.path() / "kept";
    auto const empty = temp.path() / "empty";
    std::filesystem::create_directory(kept);
    std::filesystem::create_directory(empty);
    ASSERT_TRUE(open_library(kept / "library.sqlite3"));
    auto const before = files_in(temp.path());
    auto const seen = veskaro::testing::run_in_child([&]() -> std::expected<std::string, std::string> {
        if (auto mounted = veskaro::testing::mount_read_only(temp.path()); !mounted)
            return std::unexpected(mounted.error());
        std::string sentences;
        for (auto const& folder : { kept, empty }) {
            auto const db = open_library(folder / "library.sqlite3");
            sentences += (db ? std::string("opened") : db.error().message) + "\n";
        }
        return sentences;
    });
    if (!seen && seen.error().starts_with("no read-only disk"))
        GTEST_SKIP() << seen.error();
    ASSERT_TRUE(seen) << seen.error();
    EXPECT_EQ(*seen, (kept / "library.sqlite3").string() + " can't be written: it is on a read-only disk\n"
            "the folder " + empty.string() + " can't be written: it is on a read-only disk\n");
    EXPECT_TRUE(files_in(temp.path()) == before);
}

// Root may write a file and a folder that are read-only for others, so for root they are no
// reason to refuse the library.
TEST(OpenLibrary, OpensALibraryReadOnlyForOthersAsRoot)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may write a file that is read-only";
    TempFolder temp;
    auto const folder = temp.path() / "data";
    std::filesystem::create_directory(folder);
    auto const file = folder / "library.sqlite3";
    {
        auto db = open_library(file);
        ASSERT_TRUE(db);
        ASSERT_TRUE(insert_game(*db, 1, GameDetails { .title = "Kept" }));
    }
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    auto db = open_library(file);
    ASSERT_TRUE(db) << db.error().message;
    EXPECT_EQ(get_game(*db, 1).value()->title, "Kept");
    EXPECT_TRUE(insert_game(*db, 2, GameDetails { .title = "New" }));
}

TEST(OpenLibrary, AnswersSqlitesOwnMessageWhenTheFileCannotBeOpened)
{
    TempFolder dir;
    // A path longer than SQLite's file layer takes names that cause; a shorter one still opens.
    auto long_folder = dir.path();
    while (long_folder.native().size() < 600)
        long_folder /= std::string(100, 'd');
    std::filesystem::create_directories(long_folder);
    auto db = open_library(long_folder / "library.sqlite3");
    ASSERT_FALSE(db);
    EXPECT_TRUE(db.error().message.starts_with("the path is too long (")) << db.error().message;
    EXPECT_TRUE(db.error().message.ends_with((long_folder / "library.sqlite3").string())) << db.error().message;
    auto short_folder = dir.path();
    while (short_folder.native().size() < 400)
        short_folder /= std::string(50, 's');
    std::filesystem::create_directories(short_folder);
    EXPECT_TRUE(open_library(short_folder / "library.sqlite3"));
}

// What can lie at the library's path, or beside it, that the database would take for its own or
// fail on in words of its own. Each is refused with a sentence that names the file and what to do,
// and the folder stays as it was: nothing made, changed or deleted in it.
TEST(OpenLibrary, RefusesWhatIsNoLibraryNamingTheFileAndLeavingTheFolderAsItWas)
{
    namespace fs = std::filesystem;
    auto const make_library = [](fs::path const& file) { ASSERT_TRUE(open_library(file)); };
    auto const write = [](fs::path const& file, std::string const& bytes) { std::ofstream(file, std::ios::binary) << bytes; };
    auto const not_a_library = [](fs::path const& file) {
        return file.string() + " is not a Veskaro library: it is not a database at all."
                               " It was left unchanged; move it away to start a new library";
    };
    auto const beside = [](fs::path const& file, char const* what) {
        return file.string() + " is " + what + ", not a library file. It was left unchanged; move it away to open the library";
    };
    auto const gone = [](fs::path const& link, fs::path const& missing, char const* to) {
        return link.string() + " is a link to " + missing.string() + ", which does not exist. Bring that file back, or remove the link to " + to;
    };
    // Each makes its case in the data folder and answers the sentence that refuses it.
    struct Case { char const* name; std::function<std::string(fs::path const& folder, fs::path const& file)> arrange; };
    Case const cases[] = {
        { "a text file", [&](auto const&, auto const& file) {
             write(file, "games I want to play:\n- one\n- two\n");
             return not_a_library(file);
         } },
        { "a file of three bytes", [&](auto const&, auto const& file) {
             write(file, "abc");
             return not_a_library(file);
         } },
        { "a file of a database page of noise", [&](auto const&, auto const& file) {
             write(file, std::string(4096, 'x'));
             return not_a_library(file);
         } },
        // The database would take any of these for its log and fail on it, or delete it.
        { "a named pipe as the log", [&](auto const&, auto const& file) {
             make_library(file);
             EXPECT_EQ(::mkfifo((file.string() + "-wal").c_str(), 0644), 0);
             return beside(file.string() + "-wal", "a named pipe");
         } },
        { "a folder as the log", [&](auto const&, auto const& file) {
             make_library(file);
             fs::create_directory(file.string() + "-wal");
             return beside(file.string() + "-wal", "a folder");
         } },
        { "a link to nothing as the log", [&](auto const& folder, auto const& file) {
             make_library(file);
             fs::create_symlink("gone-wal", file.string() + "-wal");
             return gone(file.string() + "-wal", folder / "gone-wal", "open the library");
         } },
        { "a named pipe as the index", [&](auto const&, auto const& file) {
             make_library(file);
             EXPECT_EQ(::mkfifo((file.string() + "-shm").c_str(), 0644), 0);
             return beside(file.string() + "-shm", "a named pipe");
         } },
        { "a link to nothing as the index", [&](auto const& folder, auto const& file) {
             make_library(file);
             fs::create_symlink(folder / "gone-shm", file.string() + "-shm");
             return gone(file.string() + "-shm", folder / "gone-shm", "open the library");
         } },
        { "a named pipe as the journal", [&](auto const&, auto const& file) {
             make_library(file);
             EXPECT_EQ(::mkfifo((file.string() + "-journal").c_str(), 0644), 0);
             return beside(file.string() + "-journal", "a named pipe");
         } },
        // The file missing is the one at the end, not the link in the middle.
        { "a link to a link to nothing", [&](auto const& folder, auto const& file) {
             fs::create_directory(folder / "links");
             fs::create_symlink("links/middle.sqlite3", file);
             fs::create_symlink("../moved/library.sqlite3", folder / "links/middle.sqlite3");
             return gone(file, folder / "moved/library.sqlite3", "start a new library");
         } },
        // The database keeps the log beside the file that the link leads to.
        { "a folder as the log of the library a link leads to", [&](auto const& folder, auto const& file) {
             fs::create_directory(folder / "real");
             make_library(folder / "real/library.sqlite3");
             fs::create_directory(folder / "real/library.sqlite3-wal");
             fs::create_symlink("real/library.sqlite3", file);
             return beside(folder / "real/library.sqlite3-wal", "a folder");
         } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        auto const folder = fs::canonical(temp.path());
        auto const file = folder / "library.sqlite3";
        auto const refusal = c.arrange(folder, file);
        auto const before = files_in(folder);

        auto const db = open_library(file);
        ASSERT_FALSE(db);
        EXPECT_EQ(db.error().message, refusal);
        auto const after = files_in(folder);
        EXPECT_TRUE(after == before) << "changed, or now there: " << names(after);
    }
}

// Another program holding the library locked is named as the cause once the wait for it ends,
// whichever lock it holds, and nothing beside the file changes.
TEST(OpenLibrary, RefusesALibraryAnotherProgramKeepsLocked)
{
    struct Case { char const* name; char const* journal; char const* hold; };
    Case const cases[] = {
        { "a write on a library in write-ahead mode", "WAL", "BEGIN IMMEDIATE; UPDATE meta SET value = value;" },
        { "an exclusive lock in write-ahead mode", "WAL", "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM games;" },
        { "an exclusive lock in rollback-journal mode", "DELETE", "BEGIN EXCLUSIVE;" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        auto const file = dir.path() / "library.sqlite3";
        ASSERT_TRUE(open_library(file));
        raw_exec(file, std::string("PRAGMA journal_mode = ") + c.journal + ";");
        auto const holder = hold_in_another_process(file, c.hold);
        ASSERT_TRUE(holder) << holder.error();
        auto const before = files_in(dir.path());

        auto const db = open_library(file, std::chrono::milliseconds(50));
        auto const after = files_in(dir.path());
        ASSERT_FALSE(db);
        EXPECT_EQ(db.error().message, file.string() + " is in use by another program, which keeps it locked. Close that program, then start Veskaro again");
        EXPECT_TRUE(after == before) << "changed, or now beside it: " << names(after);
    }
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
