/*
 * Builds checker databases with CheckerDb inside a TempTree and checks, through
 * read_checker_library, how rows become games, which rows are skipped, how missing tables and
 * columns are tolerated and how failures are worded. The fixture gives every read the same
 * temp_root, so expect_no_temporary_files can check after each read that nothing was left there.
 * Several tests keep a writer open with a write-ahead log or a rollback journal and compare the
 * bytes of the database and its journal before and after the read, so the read must work on its
 * copy and leave the originals unchanged. The last test plants stale copy folders in temp_root and
 * checks which ones a read removes.
 */
#include "core/f95checker/checker_library.hpp"

#include "support/checker_db.hpp"
#include "tests/local/temp_tree.hpp"

#include <gtest/gtest.h>

#include <limits>

#include <sys/wait.h>
#include <unistd.h>

namespace veskaro::testing {
namespace {

namespace fs = std::filesystem;

class CheckerLibraryTest : public ::testing::Test {
protected:
    // temp_root must exist before any read, because the reads are pointed at it and
    // expect_no_temporary_files lists it with fs::is_empty.
    CheckerLibraryTest() { fs::create_directories(temp_root()); }

    fs::path temp_root() const { return tree.root() / "tmp"; }
    // The database sits in its own folder so that the images folder beside it can hold the cover
    // files that RowsMapToGames creates.
    fs::path db_path() const { return tree.root() / "f95checker" / "db.sqlite3"; }

    // Every read passes temp_root through CheckerReadOptions, which is what lets the tests watch
    // that one folder for leftovers.
    std::expected<CheckerLibrary, std::string> read(fs::path const& path)
    {
        return read_checker_library(path, CheckerReadOptions { .temp_root = temp_root() });
    }

    std::expected<CheckerLibrary, std::string> read() { return read(db_path()); }

    // Every read removes its copy, its journals and its folder, whatever the outcome.
    void expect_no_temporary_files()
    {
        // gtest evaluates the streamed message only when the check fails, so the iterator is
        // dereferenced only when the folder has an entry to name.
        EXPECT_TRUE(fs::is_empty(temp_root())) << fs::directory_iterator(temp_root())->path();
    }

    // The parent folder is created first because a fresh TempTree has no f95checker folder. tables
    // chooses what CheckerDb creates, and the tests of old or broken databases pass NoGames so
    // they can write their own games table.
    std::unique_ptr<CheckerDb> make_db(CheckerTables tables = CheckerTables::All)
    {
        fs::create_directories(db_path().parent_path());
        return std::make_unique<CheckerDb>(db_path(), tables);
    }

    TempTree tree;
};

// The ids come back in the order the library holds its games, so comparing these vectors also
// checks that order.
std::vector<std::int64_t> ids_of(CheckerLibrary const& library)
{
    std::vector<std::int64_t> ids;
    for (auto const& game : library.games)
        ids.push_back(game.id);
    return ids;
}

TEST_F(CheckerLibraryTest, RowsMapToGames)
{
    auto const linux_run = tree.add("linux-games/game/run.sh");
    tree.add("windows-games/game/run.sh");
    auto const absolute_exe = tree.add("elsewhere/Game.exe");
    auto const full_cover = tree.add("f95checker/images/100.img");
    tree.add("f95checker/images/1000.png");
    auto const true_cover = tree.add("f95checker/images/107.jpeg");

    auto db = make_db();
    db->add_label(1, "alpha");
    db->add_label(2, "beta");
    db->add_tab(1, "Favourites");
    db->add_tab(2, "alpha");
    // The stored folder is a JSON object with entries "1" and "2". run.sh exists under both
    // folders, and the test expects the "2" folder to be the one used.
    db->set_default_exe_dir(R"({"1": ")" + (tree.root() / "windows-games").string() + R"(", "2": ")" + (tree.root() / "linux-games").string() + R"("})");
    // Row 100 fills every column. last_updated is 86400 * 365 seconds, one non-leap year after the
    // epoch, which is why thread_updated reads "1971-01-01". The web address in executables is
    // passed over in favour of the relative game/run.sh.
    db->add({ .id = 100, .custom = 0, .name = "Full Game", .version = " 1.2 ", .developer = "Dev", .type = 14, .status = 3, .added_on = 1000,
        .last_updated = 86400 * 365, .last_launched = 2000, .rating = 9, .finished = "1.1", .installed = "1.2", .archived = 1,
        .executables = R"(["https://f95zone.to/x", "game/run.sh"])", .labels = "[2, 1, 2]", .tab = 1, .notes = "  hi there \n",
        .image_url = "https://preview.f95zone.to/2024/01/cover.jpg" });
    db->add({ .id = 101, .custom = 1, .name = "Custom" });
    db->add({ .id = 0, .name = "No thread" });
    db->add({ .id = 102, .name = "Comic", .type = 3 });
    db->add({ .id = 103, .name = "Future type", .type = 33 });
    db->add({ .id = 104, .name = "Type one", .type = 1 });
    db->add({ .id = 105, .custom = 1, .name = "Custom comic", .type = 3 });
    // Row 106 holds blank or out-of-range values: a blank version, no type, last_updated 0 and
    // rating -1. Each is expected to come out as a default.
    db->add({ .id = 106, .name = "Bare", .version = "   ", .type = std::nullopt, .last_updated = 0, .rating = -1 });
    // Row 107 has finished set to "True", which the test expects to become its own version 0.9 as
    // played_version. Its labels text is not JSON, and its ftp cover address is dropped.
    db->add({ .id = 107, .name = "Finished flag", .version = "0.9", .type = 31, .status = 4, .added_on = -1, .finished = "True",
        .installed = "", .executables = "[\"" + absolute_exe.string() + "\"]", .labels = "not json", .tab = 2, .image_url = "ftp://x/y.png" });
    db->add({ .id = 108, .name = "Unfinished flag", .version = "2.0", .type = 19, .status = 2, .finished = "False", .labels = "[1]", .tab = 2,
        .image_url = "" });
    db->close();

    auto library = read();
    ASSERT_TRUE(library) << library.error();
    expect_no_temporary_files();
    EXPECT_EQ(library->path, db_path());
    // The two counts add up to the six rows that are not returned. For skipped_custom to be 3,
    // rows 101 and 105 and the id-0 row must all be counted as custom. So row 105, a custom comic,
    // is counted once, as custom, and not again as a non-game.
    EXPECT_EQ(library->skipped_custom, 3u);
    EXPECT_EQ(library->skipped_not_games, 3u);
    ASSERT_EQ(ids_of(*library), (std::vector<std::int64_t> { 100, 106, 107, 108 }));

    auto const& full = library->games[0];
    EXPECT_EQ(full.title, "Full Game");
    // The version keeps its surrounding spaces. Only an all-blank version is replaced, as row 106
    // shows.
    EXPECT_EQ(full.latest_version, " 1.2 ");
    EXPECT_EQ(full.developer, "Dev");
    EXPECT_EQ(full.engine, Engine::RenPy);
    EXPECT_EQ(full.dev_status, DevStatus::OnHold);
    EXPECT_EQ(full.added_at, 1000);
    EXPECT_EQ(full.thread_updated, "1971-01-01");
    EXPECT_EQ(full.last_played, 2000);
    // A stored rating of 9 is expected as 5, and row 106's -1 is expected as 0.
    EXPECT_EQ(full.rating, 5);
    EXPECT_EQ(full.played_version, "1.1");
    EXPECT_EQ(full.installed_version, "1.2");
    EXPECT_TRUE(full.muted);
    EXPECT_EQ(full.launch_path, linux_run);
    // Label ids [2, 1, 2] map to beta, alpha, beta, keeping both the duplicate and the order. The
    // name of tab 1 is then added at the end.
    EXPECT_EQ(full.labels, (std::vector<std::string> { "beta", "alpha", "beta", "Favourites" }));
    // Notes lose their leading and trailing whitespace, the newline included.
    EXPECT_EQ(full.notes, "hi there");
    // The preview host of the stored image address is replaced by the attachments host, and the
    // rest of the address is kept.
    EXPECT_EQ(full.cover_url, "https://attachments.f95zone.to/2024/01/cover.jpg");
    // 100.img is chosen and 1000.png is not, because the cover file must be named by the id
    // followed by a dot.
    EXPECT_EQ(full.cover_file, full_cover);
    EXPECT_EQ(full.playtime_secs, 0);

    auto const& bare = library->games[1];
    EXPECT_EQ(bare.latest_version, "Unknown");
    EXPECT_EQ(bare.engine, Engine::Other);
    EXPECT_EQ(bare.dev_status, DevStatus::Ongoing);
    // last_updated 0 is read as no date, not as the epoch.
    EXPECT_EQ(bare.thread_updated, std::nullopt);
    EXPECT_EQ(bare.rating, 0);
    EXPECT_EQ(bare.played_version, std::nullopt);
    EXPECT_EQ(bare.installed_version, std::nullopt);
    EXPECT_EQ(bare.added_at, std::nullopt);
    EXPECT_FALSE(bare.muted);
    EXPECT_EQ(bare.developer, "");
    EXPECT_TRUE(bare.labels.empty());
    EXPECT_EQ(bare.launch_path, std::nullopt);
    EXPECT_EQ(bare.cover_file, std::nullopt);

    auto const& finished = library->games[2];
    EXPECT_EQ(finished.engine, Engine::Godot);
    EXPECT_EQ(finished.dev_status, DevStatus::Abandoned);
    EXPECT_EQ(finished.played_version, "0.9");
    EXPECT_EQ(finished.installed_version, std::nullopt);
    EXPECT_EQ(finished.added_at, std::nullopt);
    EXPECT_EQ(finished.launch_path, absolute_exe);
    // The labels column is not JSON, so it yields no labels. Only the name of tab 2, alpha,
    // remains.
    EXPECT_EQ(finished.labels, (std::vector<std::string> { "alpha" }));
    EXPECT_EQ(finished.cover_url, std::nullopt);
    EXPECT_EQ(finished.cover_file, true_cover);

    auto const& unfinished = library->games[3];
    EXPECT_EQ(unfinished.engine, Engine::Unity);
    EXPECT_EQ(unfinished.dev_status, DevStatus::Completed);
    EXPECT_EQ(unfinished.played_version, std::nullopt);
    // Label 1 and tab 2 are both named alpha, yet the name appears only once. So the tab's name is
    // added only when the list does not already hold it.
    EXPECT_EQ(unfinished.labels, (std::vector<std::string> { "alpha" }));
    EXPECT_EQ(unfinished.cover_url, std::nullopt);
}

// Two stored forms must both resolve a relative executable: a JSON object, and a plain folder path
// as older databases store it. The database file is removed after each pass so that make_db starts
// fresh.
TEST_F(CheckerLibraryTest, WindowsEntryAndOldPlainPathFindRelativeExecutables)
{
    auto const run = tree.add("games/game/run.sh");
    for (auto const& stored : { R"({"1": ")" + (tree.root() / "games").string() + "\"}", (tree.root() / "games").string() }) {
        auto db = make_db();
        db->set_default_exe_dir(stored);
        db->add({ .id = 1, .name = "Game", .executables = R"(["game/run.sh"])" });
        db->close();
        auto library = read();
        ASSERT_TRUE(library) << library.error();
        ASSERT_EQ(library->games.size(), 1u);
        EXPECT_EQ(library->games[0].launch_path, run) << stored;
        fs::remove(db_path());
    }
}

// With only the games table present, label ids and the tab resolve to no names and the relative
// executable is not found, yet the read still succeeds.
TEST_F(CheckerLibraryTest, ADatabaseWithoutOptionalTablesOrLaterColumns)
{
    auto db = make_db(CheckerTables::GamesOnly);
    db->add({ .id = 1, .name = "Listed", .executables = R"(["game/run.sh"])", .labels = "[1]", .tab = 1 });
    db->close();
    auto library = read();
    ASSERT_TRUE(library) << library.error();
    ASSERT_EQ(library->games.size(), 1u);
    EXPECT_TRUE(library->games[0].labels.empty());
    EXPECT_EQ(library->games[0].launch_path, std::nullopt);

    // An old database with only a few columns reads the missing ones as NULL.
    fs::remove(db_path());
    // NoGames lets the test write a games table that lacks most columns. The expected engine Other
    // matches what a NULL type gives in row 106.
    CheckerDb old(db_path(), CheckerTables::NoGames);
    old.exec("CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, version TEXT)");
    old.exec("INSERT INTO games VALUES (7, 'Old', '0.1')");
    old.close();
    auto old_library = read();
    ASSERT_TRUE(old_library) << old_library.error();
    ASSERT_EQ(old_library->games.size(), 1u);
    EXPECT_EQ(old_library->games[0].title, "Old");
    EXPECT_EQ(old_library->games[0].latest_version, "0.1");
    EXPECT_EQ(old_library->games[0].engine, Engine::Other);
    expect_no_temporary_files();
}

TEST_F(CheckerLibraryTest, PlaytimeWhereADatabaseHasIt)
{
    auto db = make_db();
    // The ALTER TABLE is needed because the standard table has no playtime column. The values
    // become whole seconds: 12.9 gives 12, -5 and NULL give 0, 3600 is unchanged, and 1e300 is
    // clamped to the int64 maximum.
    db->exec("ALTER TABLE games ADD COLUMN playtime REAL DEFAULT 0.0");
    db->exec("INSERT INTO games (id, type, playtime) VALUES (1, 14, 12.9), (2, 14, -5), (3, 14, NULL), (4, 14, 3600), (5, 14, 1e300)");
    db->close();
    auto library = read();
    ASSERT_TRUE(library) << library.error();
    std::vector<std::int64_t> playtimes;
    for (auto const& game : library->games)
        playtimes.push_back(game.playtime_secs);
    EXPECT_EQ(playtimes, (std::vector<std::int64_t> { 12, 0, 0, 3600, std::numeric_limits<std::int64_t>::max() }));
}

// Each failure comes back as an error string, and no failure may leave anything behind in
// temp_root.
TEST_F(CheckerLibraryTest, FailuresAreSentencesAndLeaveNothingBehind)
{
    // A missing file and a folder get the same "isn't there" message, naming the path that was
    // given.
    EXPECT_EQ(read(tree.root() / "missing.sqlite3").error(), (tree.root() / "missing.sqlite3").string() + " isn't there");
    EXPECT_EQ(read(tree.root()).error(), tree.root().string() + " isn't there");
    expect_no_temporary_files();

    {
        // Closing the CheckerDb at the end of this scope leaves a finished file that has no games
        // table.
        auto db = make_db(CheckerTables::NoGames);
    }
    EXPECT_EQ(read().error(), "that file isn't an F95Checker library (it has no games table)");
    expect_no_temporary_files();

    // name labels the case in failure output. table is a statement run first and row is the
    // statement that stores the bad cell. message is the whole expected error, which names the
    // game by id, by name or by both, depending on which of them can be read.
    struct Case {
        char const* name;
        char const* table;
        char const* row;
        char const* message;
    };
    // Each bad cell is named by its table, its column and its row, so it can be found in F95Checker.
    Case const cases[] = {
        { "text rating", CHECKER_GAMES_TABLE, "INSERT INTO games (id, name, rating) VALUES (1, 'Tale', 'five')",
            "couldn't read F95Checker's library: table \"games\", game 1 (\"Tale\"): column \"rating\" holds text where an integer is expected" },
        { "blob version of a game without a name", CHECKER_GAMES_TABLE, "INSERT INTO games (id, version) VALUES (1, x'0102')",
            "couldn't read F95Checker's library: table \"games\", game 1: column \"version\" holds a blob where text is expected" },
        { "text id", "CREATE TABLE games (id TEXT, name TEXT)", "INSERT INTO games VALUES ('one', 'x')",
            "couldn't read F95Checker's library: table \"games\", the game named \"x\": column \"id\" holds text where an integer is expected" },
        { "NULL id without a name", "CREATE TABLE games (id, name)", "INSERT INTO games VALUES (NULL, NULL)",
            "couldn't read F95Checker's library: table \"games\": column \"id\" holds NULL where an integer is expected" },
        { "integer name", "CREATE TABLE games (id INTEGER PRIMARY KEY, name)", "INSERT INTO games VALUES (4, 7)",
            "couldn't read F95Checker's library: table \"games\", game 4: column \"name\" holds an integer where text is expected" },
        { "bad UTF-8", CHECKER_GAMES_TABLE, "INSERT INTO games (id, name) VALUES (1, CAST(x'ff41' AS TEXT))",
            "couldn't read F95Checker's library: table \"games\", game 1 (\"\xEF\xBF\xBD" "A\"): column \"name\" holds text that isn't valid UTF-8" },
        { "no id column", "CREATE TABLE games (name TEXT)", "INSERT INTO games VALUES ('x')",
            "couldn't read F95Checker's library: the games table has no id column" },
        { "text playtime", "CREATE TABLE games (id INTEGER PRIMARY KEY, playtime)", "INSERT INTO games VALUES (1, '1h')",
            "couldn't read F95Checker's library: table \"games\", game 1: column \"playtime\" holds text where a number is expected" },
        { "label without a name", CHECKER_GAMES_TABLE, "INSERT INTO labels (id, name) VALUES (3, NULL)",
            "couldn't read F95Checker's library: table \"labels\", label 3: column \"name\" holds NULL where text is expected" },
        { "tab with a blob name", CHECKER_GAMES_TABLE, "INSERT INTO tabs (id, name) VALUES (2, x'00')",
            "couldn't read F95Checker's library: table \"tabs\", tab 2: column \"name\" holds a blob where text is expected" },
    };
    // Each case starts by removing the old file and writes a fresh CheckerDb, closed by its scope
    // before the read, so no case sees another case's tables.
    for (auto const& c : cases) {
        fs::remove(db_path());
        {
            CheckerDb db(db_path(), CheckerTables::NoGames);
            db.exec(c.table);
            db.exec(c.row);
        }
        auto library = read();
        ASSERT_FALSE(library) << c.name;
        EXPECT_EQ(library.error(), c.message) << c.name;
        expect_no_temporary_files();
    }

    write_bytes(db_path(), "this is no database at all, just text that is long enough to have a header");
    // For a file that is not a database, only the shared prefix of the message is checked.
    EXPECT_TRUE(read().error().starts_with("couldn't read F95Checker's library: ")) << read().error();
    expect_no_temporary_files();
}

TEST_F(CheckerLibraryTest, WriteAheadLogOfARunningWriterIsRead)
{
    auto db = make_db();
    // WAL mode with automatic checkpoints turned off keeps both rows in the -wal file while db
    // stays open. A read that ignored the log would therefore find no games.
    db->exec("PRAGMA journal_mode=WAL");
    db->exec("PRAGMA wal_autocheckpoint=0");
    db->add({ .id = 1, .name = "In the log" });
    db->add({ .id = 2, .name = "Also in the log" });
    auto const wal = fs::path(db_path().string() + "-wal");
    ASSERT_GT(fs::file_size(wal), 0u);
    // The bytes of both files are recorded so the test can show that the read changed neither of
    // them.
    auto const before = file_bytes(db_path()) + file_bytes(wal);

    auto library = read();
    ASSERT_TRUE(library) << library.error();
    EXPECT_EQ(ids_of(*library), (std::vector<std::int64_t> { 1, 2 }));
    EXPECT_EQ(file_bytes(db_path()) + file_bytes(wal), before);
    expect_no_temporary_files();
}

TEST_F(CheckerLibraryTest, AnOpenRollbackTransactionIsRolledBackInTheCopy)
{
    auto db = make_db();
    db->add({ .id = 1, .name = "Committed" });
    auto const committed_size = fs::file_size(db_path());
    // A tiny page cache makes the open transaction spill its pages into the database file, so
    // the file holds rows that only its journal can undo.
    db->exec("PRAGMA cache_size=2");
    db->exec("BEGIN");
    for (int id = 2; id < 200; ++id)
        db->add({ .id = id, .name = "Uncommitted", .notes = std::string(2000, 'n') });
    auto const journal = fs::path(db_path().string() + "-journal");
    ASSERT_TRUE(fs::exists(journal));
    ASSERT_GT(fs::file_size(db_path()), committed_size);
    auto const before = file_bytes(db_path()) + file_bytes(journal);

    // Only row 1 may appear. The uncommitted rows already sit in the database file, so the read
    // can only reach this result by undoing them, in its copy, with the copied journal.
    auto library = read();
    ASSERT_TRUE(library) << library.error();
    EXPECT_EQ(ids_of(*library), (std::vector<std::int64_t> { 1 }));
    EXPECT_EQ(file_bytes(db_path()) + file_bytes(journal), before);
    expect_no_temporary_files();
    // ROLLBACK ends the open transaction before db goes out of scope.
    db->exec("ROLLBACK");
}

TEST_F(CheckerLibraryTest, ACommitCutShortIsRolledBackInTheCopy)
{
    auto db = make_db();
    db->add({ .id = 1, .name = "Committed" });
    // Without syncs the journal counts its records by its size, so a copy of it taken before
    // the commit is what a program stopped in the middle of its commit leaves behind.
    db->exec("PRAGMA synchronous=OFF");
    db->exec("BEGIN");
    db->exec("UPDATE games SET name = 'Half written'");
    for (int id = 2; id < 50; ++id)
        db->add({ .id = id, .name = "Half written", .notes = std::string(2000, 'n') });
    auto const journal = fs::path(db_path().string() + "-journal");
    auto const unfinished = file_bytes(journal);
    db->exec("COMMIT");
    db->close();
    // Putting the pre-commit journal back beside the committed file makes the pair look like an
    // interrupted commit. The expected title "Committed" shows that the read undid the update in
    // its copy.
    write_bytes(journal, unfinished);
    auto const before = file_bytes(db_path()) + file_bytes(journal);

    auto library = read();
    ASSERT_TRUE(library) << library.error();
    ASSERT_EQ(ids_of(*library), (std::vector<std::int64_t> { 1 }));
    EXPECT_EQ(library->games[0].title, "Committed");
    EXPECT_EQ(file_bytes(db_path()) + file_bytes(journal), before);
    expect_no_temporary_files();
}

TEST_F(CheckerLibraryTest, ReadOnlyFilesAreCopiedAndRead)
{
    auto db = make_db();
    db->add({ .id = 1, .name = "Kept" });
    db->close();
    // With only the owner's read bit set, the file cannot be opened for writing, yet the read must
    // still succeed.
    fs::permissions(db_path(), fs::perms::owner_read);
    auto library = read();
    ASSERT_TRUE(library) << library.error();
    EXPECT_EQ(library->games.size(), 1u);
    expect_no_temporary_files();
}

}
}

namespace veskaro::testing {
namespace {

// The id of a process that has ended: a child that exited at once and was reaped.
pid_t ended_process()
{
    // _exit ends the child at once, without running the atexit handlers or stdio flushes that it
    // copied from the test process.
    pid_t const child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    // Waiting reaps the child, so its id no longer names a running process when the test puts it
    // into folder names.
    waitpid(child, &status, 0);
    return child;
}

// A read removes the copies that killed runs left behind, and nothing else.
TEST_F(CheckerLibraryTest, CopiesLeftByKilledRunsAreRemovedAtTheNextRead)
{
    auto db = make_db();
    db->add({ .id = 1, .name = "One" });
    auto const dead = std::to_string(ended_process());
    auto const outside = tree.root() / "outside";
    fs::create_directories(outside / "keep");
    // kept says whether the folder must survive the read. Only names made of the prefix, the ended
    // process's id, a dash and six characters are removed. The reading process's own id, a running
    // id (1), a name without an id and a seven-character suffix all stay.
    struct Case { std::string name; bool kept; };
    Case const cases[] = {
        { "veskaro-f95checker-" + dead + "-a1B2c3", false },
        { "veskaro-f95checker-" + dead + "-Zz9yY8", false },
        { "veskaro-f95checker-" + std::to_string(getpid()) + "-inprog", true }, // this process's, being read now
        { "veskaro-f95checker-1-abcdef", true },                                 // a process that runs
        { "veskaro-f95checker-XQ3b1z", true },                                    // not a name we give
        { "veskaro-f95checker-" + dead + "-toolong", true },
        { "someone-elses", true },
    };
    for (auto const& c : cases) {
        fs::create_directories(temp_root() / c.name);
        // Each folder holds a stale file, so removing a folder means deleting one that is not
        // empty.
        write_bytes(temp_root() / c.name / ("veskaro-f95checker-" + dead + "-0.sqlite3"), "a stale copy");
    }
    // This link's name matches the removable pattern but points outside temp_root. The link itself
    // must remain, and nothing under outside may be touched.
    fs::create_directory_symlink(outside, temp_root() / ("veskaro-f95checker-" + dead + "-link00"));

    ASSERT_TRUE(read());
    for (auto const& c : cases)
        EXPECT_EQ(fs::exists(temp_root() / c.name), c.kept) << c.name;
    EXPECT_TRUE(fs::exists(fs::symlink_status(temp_root() / ("veskaro-f95checker-" + dead + "-link00"))));
    EXPECT_TRUE(fs::exists(outside / "keep"));
}

}
}
