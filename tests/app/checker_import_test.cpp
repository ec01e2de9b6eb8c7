/*
 * Tests the import of another tool's game library from a SQLite file built with CheckerDb, both
 * through import_checker_library and through the preview, import and pick commands. Each test
 * seeds the library with seed_game or raw SQL, fills the checker database, and closes it so its
 * file is complete. It then imports and reads the library back. The fixture's paths sit under the
 * per-test temporary folder. Imports are given a check starter that only counts its calls.
 * usual_checker_database and picture_extension are tested on their own, without the shell.
 */
#include "app_fixture.hpp"

#include "app/import/checker_import.hpp"
#include "app/import/checker_merge.hpp"
#include "app/import/cover_copy.hpp"

#include "support/checker_db.hpp"

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace veskaro::testing {
namespace {

namespace fs = std::filesystem;

class CheckerImport : public ShellTest {
protected:
    // Under the fixture's temporary folder; the images folder the import reads covers from sits
    // next to db.sqlite3 here.
    fs::path checker_dir() const { return temp.path() / "checker"; }
    fs::path checker_path() const { return checker_dir() / "db.sqlite3"; }

    // The folder is made first because the database file is created inside it. tables chooses
    // which tables the new file gets, so a test can build a file with no games table.
    std::unique_ptr<CheckerDb> make_checker(CheckerTables tables = CheckerTables::All)
    {
        fs::create_directories(checker_dir());
        return std::make_unique<CheckerDb>(checker_path(), tables);
    }

    // Runs SQL on the library itself, to set stored values the commands never write.
    void library_sql(std::string const& sql)
    {
        // The library lock stays held for the whole statement; ASSERT_TRUE is allowed here because
        // the function returns void.
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        auto done = library->database().execute(sql);
        ASSERT_TRUE(done) << sql << ": " << done.error().message;
    }

    std::vector<Game> all_games()
    {
        auto library = lock_library(app().state);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only return from void functions;
        // on failure the test goes on with an empty list.
        EXPECT_TRUE(library);
        auto games = list_games(library->database());
        EXPECT_TRUE(games);
        return games ? *games : std::vector<Game> {};
    }

    // Imports with a check starter that only counts its calls.
    std::expected<ImportResult, std::string> import()
    {
        // The path is given directly, so no dialog or usual-place lookup is involved;
        // checks_started tells a test whether the import asked for a check.
        return import_checker_library(app(), checker_path(), [this](App&) { ++checks_started; });
    }

    int checks_started = 0;
};

TEST_F(CheckerImport, PreviewCountsWhatAnImportWouldBring)
{
    auto const exe = temp.path() / "games" / "one" / "Game.exe";
    write_bytes(exe, "MZ");
    write_bytes(checker_dir() / "images" / "2.png", "\x89PNG....");
    // Game 1 is already in the library, so it counts toward toFill rather than toAdd.
    seed_game(1, "Known");
    auto checker = make_checker();
    checker->add_label(1, "fav");
    // executables is a JSON array of paths; this one exists, which is what withFolder counts,
    // while withCover comes from images/2.png.
    checker->add({ .id = 1, .name = "Known", .rating = 4, .installed = "1.0", .executables = "[\"" + exe.string() + "\"]" });
    checker->add({ .id = 2, .name = "New", .finished = "0.5", .labels = "[1]", .notes = "good" });
    // A rating of -1 and notes of only spaces count as neither rated nor withNotes.
    checker->add({ .id = 3, .name = "Also new", .rating = -1, .notes = "   " });
    // custom = 1 and type 7 go to skippedCustom and skippedNotGames instead of toAdd, which stays
    // 2 for games 2 and 3.
    checker->add({ .id = 4, .custom = 1, .name = "Custom" });
    checker->add({ .id = 5, .name = "Asset", .type = 7 });
    checker->close();

    auto answer = call("f95checker_preview", Json { { "path", checker_path().string() } });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->dump(), R"({"path":")" + checker_path().string() + R"(","toAdd":2,"toFill":1,"skippedCustom":1,)"
            R"("skippedNotGames":1,"installed":1,"played":1,"rated":1,"labelled":1,"withNotes":1,"withFolder":1,"withCover":1})");
    // A preview only reads: no event is sent and the library still holds only the seeded game.
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(all_games().size(), 1u);
}

// The usual place's configuration folder, named in the environment before the shell's threads
// start and taken back after they end: changing the environment while they read it is a data race.
class UsualConfigHome {
protected:
    // The process id in the name keeps separate test processes apart, and leftovers from an
    // earlier run are removed before use.
    UsualConfigHome()
        : config(fs::temp_directory_path() / ("veskaro-usual-config-" + std::to_string(::getpid())))
    {
        fs::remove_all(config);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    ~UsualConfigHome()
    {
        ::unsetenv("XDG_CONFIG_HOME");
        // remove_all with an error_code reports failure instead of throwing, which a destructor
        // must not do.
        std::error_code ignored;
        fs::remove_all(config, ignored);
    }

    fs::path const config;
};

// Bases are built in declaration order and destroyed in reverse, so XDG_CONFIG_HOME is set before
// CheckerImport's shell starts and unset only after it stops.
class CheckerImportUsualPlace : public UsualConfigHome, public CheckerImport { };

TEST_F(CheckerImportUsualPlace, PreviewWithoutAPathLooksInTheUsualPlace)
{
    // With nothing in the usual place, a null path answers null rather than an error.
    auto answer = call("f95checker_preview", Json { { "path", nullptr } });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->dump(), "null");

    fs::create_directories(config / "f95checker");
    // The temporary CheckerDb is destroyed at the end of this statement, before the preview reads
    // the file.
    CheckerDb(config / "f95checker" / "db.sqlite3").add({ .id = 9, .name = "Found" });
    // An empty object behaves like a null path: both look in the usual place.
    answer = call("f95checker_preview", Json::object());
    ASSERT_TRUE(answer) << answer.error();
    auto const preview = Json::parse(answer->dump());
    EXPECT_EQ(preview["path"], (config / "f95checker" / "db.sqlite3").string());
    EXPECT_EQ(preview["toAdd"], 1);
}

TEST(CheckerUsualPlace, ConfigFolderOrHome)
{
    // The config folder is used only when absolute; a relative or missing one falls back to home's
    // .config, and with neither usable there is no usual place.
    EXPECT_EQ(usual_checker_database("/cfg", "/home/me"), fs::path("/cfg/f95checker/db.sqlite3"));
    EXPECT_EQ(usual_checker_database("relative", "/home/me"), fs::path("/home/me/.config/f95checker/db.sqlite3"));
    EXPECT_EQ(usual_checker_database(std::nullopt, "/home/me"), fs::path("/home/me/.config/f95checker/db.sqlite3"));
    EXPECT_EQ(usual_checker_database("", ""), std::nullopt);
    EXPECT_EQ(usual_checker_database(std::nullopt, std::nullopt), std::nullopt);
}

TEST_F(CheckerImport, ReaderFailuresAreAnsweredUnchanged)
{
    auto const missing = (temp.path() / "nowhere.sqlite3").string();
    // Reader errors reach the caller word for word, the same for preview and import.
    EXPECT_EQ(call("f95checker_preview", Json { { "path", missing } }).error(), missing + " isn't there");
    EXPECT_EQ(call("f95checker_import", Json { { "path", missing } }).error(), missing + " isn't there");
    // The file exists but has no games table.
    make_checker(CheckerTables::NoGames);
    EXPECT_EQ(call("f95checker_import", Json { { "path", checker_path().string() } }).error(),
        "that file isn't an F95Checker library (it has no games table)");
    // Failed reads announce nothing.
    EXPECT_TRUE(events().empty());
}

TEST_F(CheckerImport, NewGamesAreInsertedWithEverythingF95CheckerKnows)
{
    auto checker = make_checker();
    // playtime isn't among the default tables; adding it lets 3600.7 seconds come through as
    // playtime_secs 3600, cut to whole seconds.
    checker->exec("ALTER TABLE games ADD COLUMN playtime REAL DEFAULT 0.0");
    checker->add_label(1, "fav");
    checker->add_tab(3, "Playing");
    // Type 22 and status 3 are expected as WolfRpg and OnHold; last_updated 86400 is one day after
    // the epoch, so the thread date reads 1970-01-02; the preview image host is expected rewritten
    // to the attachments host.
    checker->add({ .id = 10, .name = "Played", .version = "0.3", .developer = "Studio", .type = 22, .status = 3, .added_on = 400,
        .last_updated = 86400, .last_launched = 900, .rating = 9, .finished = "0.2", .installed = "0.3", .archived = 1,
        .labels = "[1, 1]", .tab = 3, .notes = " note ", .image_url = "https://preview.f95zone.to/c.png" });
    checker->add({ .id = 11, .name = "Fresh" });
    checker->exec("UPDATE games SET playtime = 3600.7 WHERE id = 10");
    checker->close();

    // Game 11 has no added_on, so its added_at must fall between the times read before and after
    // the import.
    auto const before = now_unix_secs();
    auto result = import();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(import_result_to_json(*result).dump(),
        R"({"added":2,"filled":0,"folders":0,"covers":0,"skippedCustom":0,"skippedNotGames":0,"failed":[]})");

    auto const played = game(10);
    ASSERT_TRUE(played);
    EXPECT_EQ(played->title, "Played");
    EXPECT_EQ(played->developer, "Studio");
    EXPECT_EQ(played->engine, Engine::WolfRpg);
    EXPECT_EQ(played->dev_status, DevStatus::OnHold);
    EXPECT_EQ(played->latest_version, "0.3");
    EXPECT_EQ(played->thread_updated, "1970-01-02");
    EXPECT_EQ(played->cover_url, "https://attachments.f95zone.to/c.png");
    EXPECT_EQ(played->added_at, 400);
    // The import sets neither timestamp; only added_at comes from the checker.
    EXPECT_EQ(played->details_at, std::nullopt);
    EXPECT_EQ(played->checked_at, std::nullopt);
    EXPECT_EQ(played->installed_version, "0.3");
    EXPECT_EQ(played->played_version, "0.2");
    EXPECT_EQ(played->playtime_secs, 3600);
    // One session because the game has a last launch time; the never-launched game 11 gets 0.
    EXPECT_EQ(played->sessions, 1);
    EXPECT_EQ(played->last_played, 900);
    EXPECT_EQ(played->notes, "note");
    // The checker's rating 9 is expected as 5.
    EXPECT_EQ(played->rating, 5);
    // On a new game label 1 listed twice stays twice, and the tab's name follows the labels.
    EXPECT_EQ(played->labels, (std::vector<std::string> { "fav", "fav", "Playing" }));
    // archived = 1 becomes muted.
    EXPECT_TRUE(played->muted);
    // No executables, so no folder; no images file, so no cover.
    EXPECT_EQ(played->game_dir, std::nullopt);
    EXPECT_EQ(played->cover_file, std::nullopt);

    auto const fresh = game(11);
    ASSERT_TRUE(fresh);
    // A missing version becomes Unknown.
    EXPECT_EQ(fresh->latest_version, "Unknown");
    EXPECT_EQ(fresh->sessions, 0);
    EXPECT_GE(fresh->added_at, before);
    EXPECT_LE(fresh->added_at, now_unix_secs());
}

TEST_F(CheckerImport, KnownGamesOnlyHaveTheirGapsFilled)
{
    struct Stored {
        std::int64_t id;
        char const* columns; // the stored values, as SQL assignments
    };
    Stored const stored[] = {
        { 1, "installed_version = '1.0', played_version = '0.9', rating = 3, notes = 'mine', muted = 1, added_at = 500" },
        { 2, "playtime_secs = 0, sessions = 4, last_played = 100, notes = '   ', labels = '[\"a\",\"b\"]', added_at = 500" },
        { 3, "playtime_secs = 50, sessions = 2, last_played = 300, added_at = 500" },
    };
    for (auto const& game : stored) {
        seed_game(game.id, "Stored " + std::to_string(game.id), "2.0", DevStatus::Completed);
        // Sets columns seed_game doesn't take, each game holding a different mix of filled and
        // empty fields.
        library_sql("UPDATE games SET " + std::string(game.columns) + " WHERE id = " + std::to_string(game.id));
    }

    auto checker = make_checker();
    checker->exec("ALTER TABLE games ADD COLUMN playtime INTEGER DEFAULT 0");
    checker->add_label(1, "b");
    checker->add_label(2, "c");
    checker->add({ .id = 1, .name = "Imported title", .version = "9.9", .added_on = 400, .rating = 4, .finished = "1.1", .installed = "1.1",
        .archived = 0, .notes = "theirs" });
    checker->add({ .id = 2, .last_launched = 200, .rating = 9, .installed = "1.1", .archived = 1, .labels = "[1, 2, 2]", .notes = "imported" });
    checker->add({ .id = 3, .last_launched = 200 });
    // Every checker game gets 3600 seconds, so only library games without playtime take it.
    checker->exec("UPDATE games SET playtime = 3600");
    checker->close();

    auto result = import();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->filled, 3u);
    EXPECT_EQ(result->added, 0u);

    auto const one = *game(1);
    // Title, version and status stay the library's although the checker holds others.
    EXPECT_EQ(one.title, "Stored 1");
    EXPECT_EQ(one.latest_version, "2.0");
    EXPECT_EQ(one.dev_status, DevStatus::Completed);
    // Values the library already holds win: installed, played, rating, notes and muted are all
    // kept.
    EXPECT_EQ(one.installed_version, "1.0");
    EXPECT_EQ(one.played_version, "0.9");
    EXPECT_EQ(one.rating, 3);
    EXPECT_EQ(one.notes, "mine");
    EXPECT_TRUE(one.muted);
    // added_on 400 replaces the stored 500, while game 2, with no added_on, keeps its 500.
    EXPECT_EQ(one.added_at, 400);
    EXPECT_EQ(one.playtime_secs, 3600);
    EXPECT_EQ(one.sessions, 0);

    auto const two = *game(2);
    // Game 2's empty installed version and zero playtime are filled; last_played moves from 100 to
    // the later 200, while game 3 keeps its 300.
    EXPECT_EQ(two.installed_version, "1.1");
    EXPECT_EQ(two.playtime_secs, 3600);
    EXPECT_EQ(two.sessions, 4);
    EXPECT_EQ(two.last_played, 200);
    // Notes of only spaces count as empty and take the checker's.
    EXPECT_EQ(two.notes, "imported");
    // No rating is set by the stored SQL, so the checker's 9 is taken and arrives as 5.
    EXPECT_EQ(two.rating, 5);
    // Labels merge without repeats: stored a, b plus checker b, c, c give a, b, c.
    EXPECT_EQ(two.labels, (std::vector<std::string> { "a", "b", "c" }));
    EXPECT_TRUE(two.muted);
    EXPECT_EQ(two.added_at, 500);

    auto const three = *game(3);
    EXPECT_EQ(three.playtime_secs, 50);
    EXPECT_EQ(three.sessions, 2);
    EXPECT_EQ(three.last_played, 300);
    // Game 3 has no archived or rating in the checker, so it stays unmuted and unrated.
    EXPECT_FALSE(three.muted);
    EXPECT_EQ(three.rating, 0);

    // A second import finds nothing left to fill.
    auto const after_first = all_games();
    auto again = import();
    ASSERT_TRUE(again);
    // filled counts known games met, not games changed: it is 3 again while every compared field
    // stays equal.
    EXPECT_EQ(again->filled, 3u);
    auto const after_second = all_games();
    ASSERT_EQ(after_second.size(), after_first.size());
    for (std::size_t i = 0; i < after_first.size(); ++i) {
        EXPECT_EQ(after_second[i].labels, after_first[i].labels);
        EXPECT_EQ(after_second[i].added_at, after_first[i].added_at);
        EXPECT_EQ(after_second[i].notes, after_first[i].notes);
        EXPECT_EQ(after_second[i].playtime_secs, after_first[i].playtime_secs);
        EXPECT_EQ(after_second[i].sessions, after_first[i].sessions);
        EXPECT_EQ(after_second[i].last_played, after_first[i].last_played);
    }
}

TEST_F(CheckerImport, ImportingTwiceChangesNothingAndLeavesF95CheckersFilesAlone)
{
    auto const exe = temp.path() / "games" / "one" / "Game.exe";
    write_bytes(exe, "MZ");
    write_bytes(checker_dir() / "images" / "1.jpeg", "\xFF\xD8\xFF\xE0 jfif");
    auto checker = make_checker();
    checker->add_label(1, "x");
    checker->add({ .id = 1, .name = "One", .version = "1.0", .added_on = 300, .last_launched = 20, .rating = 2, .finished = "0.9",
        .installed = "1.0", .executables = "[\"" + exe.string() + "\"]", .labels = "[1, 1]", .notes = "n" });
    checker->add({ .id = 2, .name = "Two" });
    checker->close();
    // The checker file's bytes, kept to show the import never writes to it.
    auto const database_before = file_bytes(checker_path());

    auto first = import();
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(import_result_to_json(*first).dump(),
        R"({"added":2,"filled":0,"folders":1,"covers":1,"skippedCustom":0,"skippedNotGames":0,"failed":[]})");
    auto const after_first = all_games();

    auto second = import();
    ASSERT_TRUE(second) << second.error();
    // Both games are known now, so they count as filled, and no folder or cover is taken again.
    EXPECT_EQ(import_result_to_json(*second).dump(),
        R"({"added":0,"filled":2,"folders":0,"covers":0,"skippedCustom":0,"skippedNotGames":0,"failed":[]})");
    auto const after_second = all_games();
    ASSERT_EQ(after_second.size(), 2u);
    for (std::size_t i = 0; i < after_first.size(); ++i) {
        auto const& a = after_first[i];
        auto const& b = after_second[i];
        // labels included: the doubled label 1 isn't doubled again on the second run.
        EXPECT_EQ(std::tie(a.id, a.title, a.latest_version, a.installed_version, a.played_version, a.added_at, a.playtime_secs, a.sessions,
                      a.last_played, a.notes, a.rating, a.labels, a.muted, a.game_dir, a.launch_path, a.local_engine, a.cover_file),
            std::tie(b.id, b.title, b.latest_version, b.installed_version, b.played_version, b.added_at, b.playtime_secs, b.sessions,
                b.last_played, b.notes, b.rating, b.labels, b.muted, b.game_dir, b.launch_path, b.local_engine, b.cover_file));
    }
    EXPECT_EQ(file_bytes(checker_path()), database_before);
    EXPECT_EQ(std::distance(fs::directory_iterator(checker_dir()), fs::directory_iterator()), 2); // db.sqlite3 and images
}

TEST_F(CheckerImport, FoldersComeFromTheLaunchFile)
{
    auto const renpy = temp.path() / "games" / "renpy" / "Story.exe";
    write_bytes(renpy, "MZ");
    // The folder around the launch file gets Ren'Py's layout, which the expected local engine
    // comes from.
    fs::create_directories(renpy.parent_path() / "game");
    fs::create_directories(renpy.parent_path() / "renpy");
    write_bytes(renpy.parent_path() / "Story.py", "");
    // Any launch file gives its folder: a text file still sets game_dir, with an Unknown engine.
    auto const odd = temp.path() / "games" / "odd" / "readme.txt";
    write_bytes(odd, "text");
    auto const other = temp.path() / "games" / "other" / "Other.exe";
    write_bytes(other, "MZ");

    seed_game(3, "Has a folder");
    // Game 3 already has a folder, launch path and engine; they are kept and it isn't counted,
    // leaving folders at 2.
    library_sql("UPDATE games SET game_dir = '/kept', launch_path = '/kept/Run.exe', local_engine = 'unity' WHERE id = 3");
    auto checker = make_checker();
    checker->add({ .id = 1, .name = "Ren'Py", .executables = "[\"" + renpy.string() + "\"]" });
    checker->add({ .id = 2, .name = "Odd", .executables = "[\"" + odd.string() + "\"]" });
    checker->add({ .id = 3, .name = "Has a folder", .executables = "[\"" + other.string() + "\"]" });
    checker->close();

    auto result = import();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->folders, 2u);
    EXPECT_EQ(game(1)->game_dir, renpy.parent_path().string());
    EXPECT_EQ(game(1)->launch_path, renpy.string());
    EXPECT_EQ(game(1)->local_engine, LocalEngine::RenPy);
    EXPECT_EQ(game(2)->game_dir, odd.parent_path().string());
    EXPECT_EQ(game(2)->launch_path, odd.string());
    EXPECT_EQ(game(2)->local_engine, LocalEngine::Unknown);
    EXPECT_EQ(game(3)->game_dir, "/kept");
    EXPECT_EQ(game(3)->launch_path, "/kept/Run.exe");
    EXPECT_EQ(game(3)->local_engine, LocalEngine::Unity);
}

TEST_F(CheckerImport, CoversAreNamedByWhatTheyAre)
{
    struct Picture {
        std::int64_t id;
        char const* file;
        std::string bytes;
        std::optional<std::string> cover; // the cover file's name, none for no cover
    };
    std::string const webp = std::string("RIFF") + std::string(4, '\0') + "WEBP";
    // The file's own name is ignored: each cover is named id plus the extension its leading bytes
    // give, so 5.gif holding PNG bytes becomes 5.png.
    Picture const pictures[] = {
        { 1234, "1234.img", "GIF89a...", "1234.gif" },
        { 2, "2.jpeg", "\xFF\xD8\xFF", "2.jpg" },
        { 3, "3.png", webp, "3.webp" },
        { 4, "4.jpg", std::string("\0\0\0\x1C", 4) + "ftypavis....", "4.avif" },
        { 5, "5.gif", "\x89PNG\r\n\x1A\n", "5.png" },
        { 6, "6.bmp", "BM6\0\0\0", std::nullopt },
        { 7, "7.jpg", "\xFF\xD8", std::nullopt },
    };
    auto checker = make_checker();
    for (auto const& picture : pictures) {
        write_bytes(checker_dir() / "images" / picture.file, picture.bytes);
        checker->add({ .id = picture.id, .name = picture.file });
    }
    // Game 8 already has a cover_file, which is kept and not counted, so covers is 5.
    write_bytes(checker_dir() / "images" / "8.png", "\x89PNG");
    seed_game(8, "Has a cover");
    library_sql("UPDATE games SET cover_file = '/covers/8.jpg' WHERE id = 8");
    checker->add({ .id = 8, .name = "Has a cover" });
    checker->close();

    auto result = import();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->covers, 5u);
    auto const covers = app().state.covers_dir;
    for (auto const& picture : pictures) {
        auto const stored = game(picture.id);
        ASSERT_TRUE(stored);
        if (!picture.cover) {
            EXPECT_EQ(stored->cover_file, std::nullopt) << picture.file;
            continue;
        }
        EXPECT_EQ(stored->cover_file, (covers / *picture.cover).string()) << picture.file;
        // The copy holds exactly the checker file's bytes.
        EXPECT_EQ(file_bytes(covers / *picture.cover), picture.bytes) << picture.file;
    }
    EXPECT_EQ(game(8)->cover_file, "/covers/8.jpg");
    // Only the covers are left in the folder: no temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(covers), fs::directory_iterator()), 5);
}

TEST(PictureExtension, FirstBytesDecide)
{
    // Each kind needs a minimum prefix: GIF four bytes, JPEG three; a string_view from a literal
    // stops at the first zero byte, so the 12-byte forms pass lengths.
    EXPECT_EQ(picture_extension("GIF8"), "gif");
    EXPECT_EQ(picture_extension("GIF"), std::nullopt);
    EXPECT_EQ(picture_extension("\x89PNG"), "png");
    EXPECT_EQ(picture_extension("\xFF\xD8\xFF"), "jpg");
    EXPECT_EQ(picture_extension("\xFF\xD8"), std::nullopt);
    EXPECT_EQ(picture_extension("RIFF\0\0\0\0WEBP"), std::nullopt); // cut at the zero byte: too short
    EXPECT_EQ(picture_extension(std::string_view("RIFF\0\0\0\0WEBP", 12)), "webp");
    EXPECT_EQ(picture_extension(std::string_view("RIFF\0\0\0\0WEBX", 12)), std::nullopt);
    // Only the avif brand after ftyp is accepted; heic is not.
    EXPECT_EQ(picture_extension(std::string_view("\0\0\0\0ftypavif", 12)), "avif");
    EXPECT_EQ(picture_extension(std::string_view("\0\0\0\0ftypheic", 12)), std::nullopt);
    EXPECT_EQ(picture_extension(""), std::nullopt);
}

TEST_F(CheckerImport, AFailingGameIsReportedAndTheOthersGoOn)
{
    // A trigger in the library refuses only game 7, so one insert fails while the others succeed.
    library_sql("CREATE TRIGGER refuse BEFORE INSERT ON games WHEN NEW.id = 7 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto checker = make_checker();
    checker->add({ .id = 6, .name = "Six" });
    checker->add({ .id = 7, .name = "Seven" });
    checker->add({ .id = 8, .name = "Eight" });
    checker->close();

    auto result = import();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->added, 2u);
    // Each failure is reported as the title, then the database error's text.
    EXPECT_EQ(result->failed, (std::vector<std::string> { "Seven: library database: refused" }));
    EXPECT_TRUE(game(6));
    EXPECT_FALSE(game(7));
    // Games after the failing one are still imported.
    EXPECT_TRUE(game(8));
}

TEST_F(CheckerImport, AnnouncesTheChangeAndStartsACheckOnlyWhenGamesCameIn)
{
    auto checker = make_checker();
    checker->add({ .id = 1, .custom = 1, .name = "Custom" });
    checker->add({ .id = 2, .name = "Comic", .type = 3 });
    checker->close();

    auto skipped = import();
    ASSERT_TRUE(skipped) << skipped.error();
    EXPECT_EQ(import_result_to_json(*skipped).dump(),
        R"({"added":0,"filled":0,"folders":0,"covers":0,"skippedCustom":1,"skippedNotGames":1,"failed":[]})");
    // The change is announced even though nothing was added, but no check starts.
    EXPECT_EQ(events(), (std::vector<std::string> { "event:library:changed null" }));
    EXPECT_EQ(checks_started, 0);

    // Reopens the same file and adds a game new to the library.
    CheckerDb(checker_path(), CheckerTables::Existing).add({ .id = 3, .name = "Game" });
    // Clears the recorded journal so the event expected next belongs to the second import alone.
    fake.journal.clear();
    auto added = import();
    ASSERT_TRUE(added) << added.error();
    EXPECT_EQ(added->added, 1u);
    EXPECT_EQ(events(), (std::vector<std::string> { "event:library:changed null" }));
    EXPECT_EQ(checks_started, 1);
}

TEST_F(CheckerImport, PickShowsTheDialogAndPreviewsThePick)
{
    // No dialog answer is set yet, so the pick answers null.
    auto answer = call("f95checker_pick");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->dump(), "null");
    auto const requests = fake.fakes.dialogs.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Where is F95Checker's db.sqlite3?");
    EXPECT_FALSE(requests[0].folder);
    ASSERT_EQ(requests[0].filters.size(), 1u);
    EXPECT_EQ(requests[0].filters[0].name, "F95Checker library");
    EXPECT_EQ(requests[0].filters[0].patterns, (std::vector<std::string> { "*.sqlite3", "*.sqlite", "*.db" }));

    make_checker()->add({ .id = 5, .name = "Picked" });
    // With the dialog answering the file, the pick answers that file's preview.
    fake.fakes.dialogs.answer(checker_path());
    answer = call("f95checker_pick");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(Json::parse(answer->dump())["toAdd"], 1);
}

TEST_F(CheckerImport, TheImportCommandAnswersItsResult)
{
    make_checker()->add({ .id = 5, .name = "Five" });
    auto answer = call("f95checker_import", Json { { "path", checker_path().string() } });
    ASSERT_TRUE(answer) << answer.error();
    // The command answers the same JSON that import_result_to_json gives.
    EXPECT_EQ(answer->dump(), R"({"added":1,"filled":0,"folders":0,"covers":0,"skippedCustom":0,"skippedNotGames":0,"failed":[]})");
    EXPECT_EQ(game(5)->title, "Five");
}

}
}
