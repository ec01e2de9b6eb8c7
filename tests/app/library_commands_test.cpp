/*
 * Exercises the shell's library commands against a fixture that seeds games, records the events
 * the shell sends and stands in for the browser opener and the application. A test either calls a
 * command by name through call, which answers JSON or an error text, or calls the command function
 * directly with app(). Results are read back through game(), which returns the stored row or
 * nothing, and through events(), which lists the sent event lines in order. The fixture class adds
 * two helpers: one writes a file, and one points a game's cover at a path while it holds the
 * library lock.
 */
#include "app_fixture.hpp"

#include "app/games/library_commands.hpp"
#include "app/messages.hpp"

#include <algorithm>
#include <fstream>
#include <functional>
#include <thread>

namespace veskaro::testing {
namespace {

class LibraryCommands : public ShellTest {
protected:
    // Takes the library lock only for this one store, so the lock is released again before the
    // test calls a command that needs it; a failed ASSERT here returns from this helper only, not
    // from the test.
    void set_cover(std::int64_t id, std::filesystem::path const& path)
    {
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        ASSERT_TRUE(set_cover_file(library->database(), id, path.string()));
    }

    static void write_file(std::filesystem::path const& path)
    {
        // The content does not matter: the tests only check whether the file still exists
        // afterwards.
        std::ofstream(path) << "image";
    }
};

TEST_F(LibraryCommands, EmptyLibraryAnswersAnEmptyArray)
{
    auto answer = call("library");
    ASSERT_TRUE(answer);
    // An empty library answers an empty JSON array, not null.
    EXPECT_EQ(answer->dump(), "[]");
}

TEST_F(LibraryCommands, LibraryListsCardsInTitleOrderWithTheRunningFlag)
{
    // Seeded in the reverse of title order, so the listing's order cannot come from insertion or
    // id.
    seed_game(2, "beta");
    seed_game(1, "Alpha");
    // The running flag comes from the shared running set, not from the database, so game 2 is
    // marked there.
    app().state.running_games.with([](RunningGames& running) { running.insert(2); });
    auto answer = call("library");
    ASSERT_TRUE(answer);
    auto const cards = Json::parse(answer->dump());
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0]["title"], "Alpha");
    EXPECT_EQ(cards[0]["running"], false);
    EXPECT_EQ(cards[1]["id"], 2u);
    EXPECT_EQ(cards[1]["running"], true);
    // A seeded game with no installed version has a standing made of its kind alone.
    EXPECT_EQ(cards[0]["standing"].dump(), R"({"kind":"notInstalled"})");
}

TEST_F(LibraryCommands, OneUnreadableRowFailsTheWholeList)
{
    seed_game(1, "Fine");
    seed_game(2, "Broken");
    {
        auto library = lock_library(app().state);
        // Text in a time column makes that one row unreadable, and the whole listing fails instead
        // of skipping the row.
        ASSERT_TRUE(library->database().execute("UPDATE games SET last_played = 'yesterday' WHERE id = 2"));
    }
    auto answer = call("library");
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("library database: ")) << answer.error();
    // An explicit null argument gets the same answer as no argument at all.
    EXPECT_TRUE(call("library", Json(nullptr)) == answer);
}

TEST_F(LibraryCommands, MarkInstalledStoresTheGivenVersionOrTheLatest)
{
    seed_game(1, "One", "2.0");
    seed_game(2, "Two", "3.0");
    // nullopt stores the latest version, 2.0, while an empty string is stored exactly as given.
    ASSERT_TRUE(mark_installed(app(), 1, std::nullopt));
    ASSERT_TRUE(mark_installed(app(), 2, std::string("")));
    EXPECT_EQ(game(1)->installed_version, "2.0");
    EXPECT_EQ(game(2)->installed_version, ""); // exactly as given, even empty
    auto cards = call("library");
    // Game 1, installed at its latest and never played, reads as newToPlay with that version; it
    // is first because "One" sorts before "Two".
    EXPECT_EQ(Json::parse(cards->dump())[0]["standing"].dump(), R"({"kind":"newToPlay","version":"2.0"})");
    // Each successful mark sends exactly one event.
    EXPECT_EQ(events().size(), 2u);
}

// A change to one game sends that game's card with the notice, the same card the library then
// lists, running flag included, so the page can take it in place of reading every game.
TEST_F(LibraryCommands, AChangeToOneGameSendsTheCardTheLibraryLists)
{
    seed_game(1, "One", "2.0");
    seed_game(2, "Two", "2.0");
    app().state.running_games.with([](RunningGames& running) { running.insert(2); });
    // Each change is paired with a name so a failing assertion says which change it was.
    std::vector<std::pair<char const*, std::function<CommandResult()>>> const changes {
        { "mark_installed", [&] { return mark_installed(app(), 1, std::string("1.0")); } },
        { "mark_played", [&] { return mark_played(app(), 1); } },
        { "mark_not_installed", [&] { return mark_not_installed(app(), 1); } },
        { "set_rating", [&] { return set_rating(app(), 2, 4); } },
        { "set_notes", [&] { return set_notes(app(), 2, " route B "); } },
    };
    for (auto const& [name, change] : changes) {
        // Clearing the journal first means only this change's event is counted.
        fake.journal.clear();
        ASSERT_TRUE(change()) << name;
        auto const sent = events();
        ASSERT_EQ(sent.size(), 1u) << name;
        std::string_view const prefix = "event:library:changed ";
        ASSERT_TRUE(sent[0].starts_with(prefix)) << sent[0];
        // The payload is the JSON that follows the event name and one space.
        auto const payload = Json::parse(sent[0].substr(prefix.size()));
        auto const library = Json::parse(call("library")->dump());
        auto const listed = std::ranges::find_if(library, [&](Json const& card) { return card["id"] == payload["game"]["id"]; });
        ASSERT_NE(listed, library.end()) << name;
        // The dumps must match exactly, key order and running flag included.
        EXPECT_EQ(payload["game"].dump(), listed->dump()) << name;
    }
    // mark_played after installing 1.0 stored 1.0 rather than the latest 2.0, and the later
    // mark_not_installed left it alone.
    EXPECT_EQ(game(1)->played_version, "1.0");
    EXPECT_EQ(game(2)->notes, "route B");
}

TEST_F(LibraryCommands, MarkPlayedUsesTheInstalledVersionElseTheLatest)
{
    // Game 1 has nothing installed, so mark_played also installs the latest, 2.0.
    seed_game(1, "Fresh", "2.0");
    seed_game(2, "Behind", "2.0");
    ASSERT_TRUE(mark_installed(app(), 2, std::string("1.0")));
    ASSERT_TRUE(mark_played(app(), 1));
    ASSERT_TRUE(mark_played(app(), 2));
    EXPECT_EQ(game(1)->installed_version, "2.0");
    EXPECT_EQ(game(1)->played_version, "2.0");
    EXPECT_EQ(game(2)->installed_version, "1.0");
    EXPECT_EQ(game(2)->played_version, "1.0");
}

TEST_F(LibraryCommands, AnIdOutsideTheLibrary)
{
    // Commands that need the game refuse without an event; the others still announce a change.
    EXPECT_EQ(mark_installed(app(), 77, std::nullopt).error(), "That game isn't in your library.");
    EXPECT_EQ(mark_played(app(), 77).error(), "That game isn't in your library.");
    // The two refusals sent no event.
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(mark_not_installed(app(), 77));
    EXPECT_TRUE(set_rating(app(), 77, 3));
    EXPECT_TRUE(set_notes(app(), 77, "x"));
    EXPECT_TRUE(remove_game(app(), 77));
    // The four commands that succeed on a missing id each announce a change with a null card,
    // since there is no game to send.
    EXPECT_EQ(events(), std::vector<std::string>(4, "event:library:changed null"));
}

TEST_F(LibraryCommands, MarkNotInstalledKeepsThePlayedVersion)
{
    seed_game(1, "One");
    ASSERT_TRUE(mark_played(app(), 1));
    ASSERT_TRUE(mark_not_installed(app(), 1));
    EXPECT_FALSE(game(1)->installed_version);
    // Only the installed version is cleared; the played version keeps the seeded 1.0.
    EXPECT_EQ(game(1)->played_version, "1.0");
}

TEST_F(LibraryCommands, RatingAboveFiveIsStoredAsFiveAndZeroClears)
{
    seed_game(1, "One");
    // Through call with a JSON argument: a rating of 7 is stored as 5.
    ASSERT_TRUE(call("set_rating", Json::parse(R"({"id":1,"rating":7})")));
    EXPECT_EQ(game(1)->rating, 5);
    ASSERT_TRUE(call("set_rating", Json::parse(R"({"id":1,"rating":0})")));
    EXPECT_EQ(game(1)->rating, 0);
}

TEST_F(LibraryCommands, NotesAreTrimmedOfUnicodeWhiteSpace)
{
    seed_game(1, "One");
    // Both ends lose every white-space run, multi-byte ones included, while the bytes inside the
    // text stay.
    ASSERT_TRUE(set_notes(app(), 1, "\n  good \xc2\xa0" "bits\xe2\x80\x83 \t\n"));
    EXPECT_EQ(game(1)->notes, "good \xc2\xa0" "bits");
    // Text made only of white space is stored as an empty string.
    ASSERT_TRUE(set_notes(app(), 1, " \n\t "));
    EXPECT_EQ(game(1)->notes, "");
}

TEST_F(LibraryCommands, RemoveGameDeletesItsCoverInsideTheCoversFolder)
{
    seed_game(1, "One");
    // A cover that lies directly inside the covers folder is deleted together with the game.
    auto cover = app().state.covers_dir / "1.png";
    write_file(cover);
    set_cover(1, cover);
    ASSERT_TRUE(call("remove_game", Json::parse(R"({"id":1})")));
    EXPECT_FALSE(game(1));
    EXPECT_FALSE(std::filesystem::exists(cover));
    // The event carries null because the game no longer exists.
    EXPECT_EQ(events(), (std::vector<std::string> { "event:library:changed null" }));
}

TEST_F(LibraryCommands, RemoveGameLeavesFilesOutsideTheCoversFolder)
{
    seed_game(1, "Elsewhere");
    seed_game(2, "Climbing out");
    seed_game(3, "Linked");
    // Three ways a cover path can lead outside the covers folder: a plain path elsewhere, a ".."
    // step out of the folder, and a link inside the folder that points out.
    auto outside = temp.path() / "precious.txt";
    write_file(outside);
    set_cover(1, outside);
    set_cover(2, app().state.covers_dir / ".." / "precious.txt");
    auto link = app().state.covers_dir / "3.png";
    std::filesystem::create_symlink(outside, link);
    set_cover(3, link);
    for (std::int64_t id : { 1, 2, 3 })
        ASSERT_TRUE(remove_game(app(), id));
    // The outside file survives all three removals, while every game row is still deleted.
    EXPECT_TRUE(std::filesystem::exists(outside));
    for (std::int64_t id : { 1, 2, 3 })
        EXPECT_FALSE(game(id));
}

TEST_F(LibraryCommands, RemoveGameWhoseCoverIsAlreadyGone)
{
    seed_game(1, "One");
    // The cover path names a file that was never written; removal still succeeds.
    set_cover(1, app().state.covers_dir / "1.png");
    ASSERT_TRUE(remove_game(app(), 1));
    EXPECT_FALSE(game(1));
}

TEST_F(LibraryCommands, OpenThreadOpensAnyIdAndWordsTheHandlersFailure)
{
    // The largest 64-bit unsigned id is accepted and appears unchanged in the opened address.
    ASSERT_TRUE(call("open_thread", Json::parse(R"({"id":18446744073709551615})")));
    EXPECT_EQ(fake.fakes.opener.opened().back(), "https://f95zone.to/threads/18446744073709551615/");
    // Once the opener fails, each command wraps the opener's text in its own sentence.
    fake.fakes.opener.fail_with("no browser");
    EXPECT_EQ(open_thread(app(), 42).error(), "Couldn't open your browser: no browser");
    EXPECT_EQ(open_data_folder(app()).error(), "Couldn't open the folder: no browser");
}

TEST_F(LibraryCommands, AppInfoAndOpenDataFolder)
{
    auto info = call("app_info");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->dump(),
        Json({ { "version", "1.0.0" }, { "dataDir", data_dir().string() }, { "homeDir", "" }, { "releaseHost", "127.0.0.1" } }).dump());
    // Key order is kept: version comes first.
    EXPECT_EQ(Json::parse(info->dump()).begin().key(), "version");
    ASSERT_TRUE(call("open_data_folder"));
    EXPECT_EQ(fake.fakes.opener.opened().back(), data_dir().string());
}

// The home folder and the release site's host come from what the program itself uses.
class AppInfoFromSetUp : public ShellTest {
protected:
    // The options hook runs while the app is set up, so the answer reflects the environment and
    // the feed URL the program itself was given.
    AppInfoFromSetUp()
        : ShellTest([](SetupOptions& options) {
            options.environment.home = "/var/home/ana";
            // The URL carries a user part, a port, a path and a query; only the bare host name is
            // answered.
            options.update.feed_url = "https://user@releases.veskaro.invalid:8443/veskaro/latest.json?x=1";
        })
    {
    }
};

TEST_F(AppInfoFromSetUp, NamesTheHomeFolderAndTheFeedsHost)
{
    auto info = call("app_info");
    ASSERT_TRUE(info);
    auto const answer = Json::parse(info->dump());
    EXPECT_EQ(answer["homeDir"], "/var/home/ana");
    EXPECT_EQ(answer["releaseHost"], "releases.veskaro.invalid");
}

TEST_F(LibraryCommands, CheckStateReadsTheFlagAndTheLastCheck)
{
    // Before any check has run, lastChecked is null.
    EXPECT_EQ(call("check_state")->dump(), R"({"running":false,"lastChecked":null})");
    app().state.checking = true;
    // The time is stored as text in meta and answered as a JSON number.
    write_meta(app(), "last_check", "1700000000");
    EXPECT_EQ(call("check_state")->dump(), R"({"running":true,"lastChecked":1700000000})");
}

TEST_F(LibraryCommands, LastCheckTakesOnlyASignAndDigits)
{
    struct Case {
        char const* stored;
        std::optional<std::int64_t> read;
    };
    // One leading plus or minus sign is allowed; a leading space, trailing text, an empty value, a
    // lone sign and one past the largest int64 all read as nothing, while the smallest int64
    // itself reads.
    for (auto const& [stored, read] : { Case { "+12", 12 }, Case { "-12", -12 }, Case { " 12", std::nullopt }, Case { "12s", std::nullopt },
             Case { "", std::nullopt }, Case { "-", std::nullopt }, Case { "9223372036854775808", std::nullopt },
             Case { "-9223372036854775808", INT64_MIN } }) {
        write_meta(app(), "last_check", std::string(stored));
        EXPECT_EQ(last_check_time(app()), read) << stored;
    }
}

TEST_F(LibraryCommands, QuitEndsTheProgramWithZero)
{
    ASSERT_TRUE(call("quit"));
    // quit asks the application to exit with code 0.
    EXPECT_EQ(fake.fakes.application.exit_code(), 0);
}

TEST_F(LibraryCommands, ABrokenLibraryLockAnswersItsText)
{
    seed_game(1, "One");
    try {
        // Unwinding past a held lock with an exception marks the library as broken for every later
        // caller.
        auto library = lock_library(app().state);
        throw std::runtime_error("failed half way");
    } catch (std::runtime_error const&) {
    }
    EXPECT_EQ(call("library").error(), LIBRARY_BROKEN_TEXT);
    EXPECT_EQ(mark_installed(app(), 1, std::nullopt).error(), LIBRARY_BROKEN_TEXT);
    // With the lock broken, reading meta answers nothing instead of failing.
    EXPECT_FALSE(read_meta(app(), "tray_hint_shown"));
    write_meta(app(), "x", "1"); // dropped silently
    // Neither the failed commands nor the dropped write sent an event.
    EXPECT_TRUE(events().empty());
}

TEST_F(LibraryCommands, ALockReleasedNormallyStaysUsable)
{
    {
        // A lock released by simply leaving its scope leaves the library usable.
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
    }
    try {
        throw std::runtime_error("not while holding the lock");
    } catch (std::runtime_error const&) {
        auto library = lock_library(app().state);
        EXPECT_TRUE(library); // taken and released inside a handler: no unwinding past it
    }
    EXPECT_TRUE(call("library"));
}

}
}
