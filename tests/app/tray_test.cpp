/*
 * Checks the tray: the tooltip's wording from two counts, the play submenu's order and size, the
 * menu built at setup, and how library writes, the autostart switch, play items and the update
 * item reach the fake tray. TrayTest gives a game a launch file through the locked library and
 * finds menu items one level deep. Tests call refresh_tray or settle before reading the tray,
 * because its updates run after the writes that cause them.
 */
#include "app_fixture.hpp"

#include "app/games/library_commands.hpp"
#include "app/tray/tray.hpp"

#include <algorithm>
#include <future>

namespace veskaro::testing {
namespace {

TEST(TrayTooltip, CountsUpdatesAndGamesNewToPlay)
{
    // The first count is updates, the second games new to play; each part appears only when
    // non-zero, pluralised above one, and both zero give "nothing new".
    EXPECT_EQ(tray_tooltip(0, 0), "Veskaro \u00b7 nothing new");
    EXPECT_EQ(tray_tooltip(1, 0), "Veskaro \u00b7 1 update");
    EXPECT_EQ(tray_tooltip(2, 3), "Veskaro \u00b7 2 updates \u00b7 3 new to play");
    EXPECT_EQ(tray_tooltip(0, 1), "Veskaro \u00b7 1 new to play");
}

// launch_path is set only when launch is true; without it a game is left out of the play list
// whatever its last_played.
Game playable(std::int64_t id, std::string title, std::optional<std::int64_t> last_played, bool launch = true)
{
    Game game;
    game.id = id;
    game.title = std::move(title);
    game.last_played = last_played;
    if (launch)
        game.launch_path = "/games/run";
    return game;
}

// Traced: games with a positive last_played come first, newest first (Zed 300, Rock & Roll 50, Old
// 10); a last_played of 0 ranks with the never-played games, which follow by title bytes, so
// uppercase comes before lowercase (A, Ab, B, a, b). Id 5 has no launch file and is dropped; c and
// d fall past the eight.
TEST(TrayPlayList, RecentFirstThenTitleBytesAtMostEight)
{
    std::vector<Game> const games {
        playable(1, "b", std::nullopt),
        playable(2, "Rock & Roll", 50),
        playable(3, "B", std::nullopt),
        playable(4, "Zed", 300),
        playable(5, "Never started", 999, false),
        playable(6, "a", 0),
        playable(7, "Ab", std::nullopt),
        playable(8, "A", std::nullopt),
        playable(9, "Old", 10),
        playable(10, "c", std::nullopt),
        playable(11, "d", std::nullopt),
    };
    std::vector<TrayGame> const expected {
        { 4, "Zed" }, { 2, "Rock & Roll" }, { 9, "Old" }, { 8, "A" }, { 7, "Ab" }, { 3, "B" }, { 6, "a" }, { 1, "b" },
    };
    EXPECT_EQ(play_list(games), expected);
}

class TrayTest : public ShellTest {
protected:
    void give_launch_file(std::int64_t id)
    {
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        // A folder and launch file are what make a game playable for the submenu.
        ASSERT_TRUE(set_game_location(library->database(), id, GameLocation { "/g", "/g/run.sh", LocalEngine::Unknown }));
    }

    // The menu's item of that id, submenus included.
    std::optional<platform::TrayItem> item(std::string const& id)
    {
        // Searches the top level and one level of children, which is as deep as the play submenu
        // goes.
        for (auto const& entry : fake.fakes.tray.menu()) {
            if (entry.id == id)
                return entry;
            for (auto const& child : entry.children) {
                if (child.id == id)
                    return child;
            }
        }
        return std::nullopt;
    }
};

TEST_F(TrayTest, TheMenuAsBuiltAtSetUp)
{
    std::vector<std::string> ids;
    std::vector<std::string> labels;
    for (auto const& entry : fake.fakes.tray.menu()) {
        ids.push_back(entry.id);
        labels.push_back(entry.label);
    }
    // Separators have empty ids and labels; play starts disabled because no game has a launch file
    // yet, and autostart unchecked.
    EXPECT_EQ(ids, (std::vector<std::string> { "open", "play", "check", "", "autostart", "", "quit" }));
    EXPECT_EQ(labels, (std::vector<std::string> { "Open Veskaro", "Play", "Check for updates now", "", "Start at login", "", "Quit Veskaro" }));
    EXPECT_FALSE(item("play")->enabled);
    EXPECT_EQ(item("autostart")->checked, false);
}

TEST_F(TrayTest, ThePlaySubmenuChangesOnlyWithItsGames)
{
    seed_game(1, "Rock & Roll");
    seed_game(2, "Quiet");
    // Only game 1 gets a launch file, so the submenu holds just it, with id "play:1" and the
    // title's "&" kept as is.
    give_launch_file(1);
    int const before = fake.fakes.tray.menu_sets();
    refresh_tray(app());
    EXPECT_EQ(fake.fakes.tray.menu_sets(), before + 1);
    auto play = item("play");
    ASSERT_TRUE(play);
    EXPECT_TRUE(play->enabled);
    ASSERT_EQ(play->children.size(), 1u);
    EXPECT_EQ(play->children[0].id, "play:1");
    EXPECT_EQ(play->children[0].label, "Rock & Roll");

    // A burst of writes that leaves the list, the counts and so the tooltip alone changes nothing.
    fake.journal.clear();
    // Fifty rating changes on game 2 (ratings 0 to 5 cycling) change neither list nor counts, so
    // the menu is not set again and the journal holds only their 50 events.
    for (std::uint8_t rating = 0; rating < 50; ++rating)
        ASSERT_TRUE(set_rating(app(), 2, rating % 6));
    settle();
    EXPECT_EQ(fake.fakes.tray.menu_sets(), before + 1);
    EXPECT_EQ(fake.journal.lines().size(), 50u); // the events alone

    // Playing a game moves it up once the change is told.
    give_launch_file(2);
    {
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        // A play session on game 2 puts it above game 1, which has never been played.
        ASSERT_TRUE(add_play_session(library->database(), 2, 60));
    }
    refresh_tray(app());
    ASSERT_EQ(item("play")->children.size(), 2u);
    EXPECT_EQ(item("play")->children[0].id, "play:2");
}

// The submenu's games are picked by SQLite from every playable game: the same as play_list over
// the whole library, with ties on the time played, titles differing only in case, never played
// games and more games than the submenu shows.
TEST_F(TrayTest, ThePlaySubmenuPicksWhatTheWholeLibraryWould)
{
    struct Seed { std::int64_t id; char const* title; std::optional<std::int64_t> last_played; bool playable; };
    // Ties on time played (beta, Beta, Charlie at 100), titles differing only in case, a 0 and
    // nulls, and two unplayable games with the highest times; ten are playable, more than the
    // submenu keeps.
    Seed const seeds[] = {
        { 1, "beta", 100, true }, { 2, "Beta", 100, true }, { 3, "alpha", std::nullopt, true }, { 4, "Alpha", 0, true },
        { 5, "zulu", 300, true }, { 6, "echo", 300, false }, { 7, "delta", 50, true }, { 8, "Charlie", 100, true },
        { 9, "golf", std::nullopt, true }, { 10, "hotel", 20, true }, { 11, "india", 400, false }, { 12, "Alpha", std::nullopt, true },
    };
    for (auto const& seed : seeds) {
        seed_game(seed.id, seed.title);
        if (seed.playable)
            give_launch_file(seed.id);
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        // last_played is written directly, with null bound for nullopt, so the submenu's query
        // sees exactly these values.
        auto statement = library->database().prepare("UPDATE games SET last_played = ?2 WHERE id = ?1");
        ASSERT_TRUE(statement);
        ASSERT_TRUE(statement->bind_integer(1, seed.id));
        ASSERT_TRUE(statement->bind_optional_integer(2, seed.last_played));
        ASSERT_TRUE(statement->run());
    }
    std::vector<TrayGame> expected;
    {
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        expected = play_list(list_games(library->database()).value());
    }
    // Ten playable games trimmed to TRAY_PLAY_LIMIT show the cut is applied.
    ASSERT_EQ(expected.size(), TRAY_PLAY_LIMIT);
    refresh_tray(app());
    auto const play = item("play");
    ASSERT_TRUE(play);
    std::vector<std::string> shown;
    for (auto const& child : play->children)
        shown.push_back(child.id + " " + child.label);
    std::vector<std::string> wanted;
    for (auto const& game : expected)
        wanted.push_back("play:" + std::to_string(game.id) + " " + game.title);
    EXPECT_EQ(shown, wanted);
}

TEST_F(TrayTest, TooltipAndImageFollowTheStandings)
{
    seed_game(1, "One", "2.0");
    // Installed 1.0 against a latest of 2.0 counts as one update and sets the tray's attention
    // state; installing 2.0 and marking it played clears both.
    ASSERT_TRUE(mark_installed(app(), 1, "1.0"));
    settle();
    EXPECT_EQ(fake.fakes.tray.tooltip(), "Veskaro \u00b7 1 update");
    EXPECT_TRUE(fake.fakes.tray.attention());
    ASSERT_TRUE(mark_installed(app(), 1, "2.0"));
    ASSERT_TRUE(mark_played(app(), 1));
    settle();
    EXPECT_EQ(fake.fakes.tray.tooltip(), "Veskaro \u00b7 nothing new");
    EXPECT_FALSE(fake.fakes.tray.attention());
}

// Writes that wait behind a busy worker are told to the tray by one read of the library, which
// shows only where they ended.
TEST_F(TrayTest, ABurstOfWritesRefreshesTheTrayOnce)
{
    seed_game(1, "One", "2.0");
    settle();
    fake.journal.clear();
    std::promise<void> release;
    // The serial worker is held on a shared future until release, so all 21 writes queue behind
    // it.
    app().runtime.run_serial([held = release.get_future().share()] { held.wait(); });
    // Alternating 1.0 and 2.0 for i = 0..20 ends on i = 20, "1.0", so the single tray refresh
    // shows one update, while each write still sends its own event.
    for (int i = 0; i < 21; ++i) {
        auto const version = i % 2 == 0 ? "1.0" : "2.0";
        shell.on_command("mark_installed", Json { { "id", 1 }, { "version", version } }, [](platform::CommandResult) {});
    }
    release.set_value();
    settle();
    auto const lines = fake.journal.lines();
    EXPECT_EQ(std::ranges::count_if(lines, [](std::string const& line) { return line.starts_with("event:library:changed "); }), 21);
    EXPECT_EQ(std::ranges::count_if(lines, [](std::string const& line) { return line.starts_with("tray:"); }), 1);
    EXPECT_EQ(fake.fakes.tray.tooltip(), "Veskaro \u00b7 1 update");
}

TEST_F(TrayTest, AutostartSwitchesAndShowsWhatItReadsBack)
{
    // The checkmark follows what autostart reads back after each switch; when switching fails, it
    // stays as read, unchecked.
    on_tray_item(app(), "autostart");
    EXPECT_TRUE(fake.fakes.autostart.is_enabled());
    EXPECT_EQ(item("autostart")->checked, true);
    on_tray_item(app(), "autostart");
    EXPECT_FALSE(fake.fakes.autostart.is_enabled());
    EXPECT_EQ(item("autostart")->checked, false);
    fake.fakes.autostart.fail_with("read-only");
    on_tray_item(app(), "autostart");
    EXPECT_EQ(item("autostart")->checked, false);
}

TEST_F(TrayTest, PlayItemsGoThroughThePlayCommand)
{
    // No game 12 exists, so playing it ends in one "Couldn't start the game" notice.
    on_tray_item(app(), "play:12");
    shell.runtime().drain();
    ASSERT_EQ(fake.fakes.notifier.shown().size(), 1u);
    EXPECT_EQ(fake.fakes.notifier.shown()[0].title, "Couldn't start the game");
    // Malformed ids are ignored.
    for (std::string id : { "play:", "play:x1", "play:-1", "play:18446744073709551616", "play: 1" })
        on_tray_item(app(), id);
    shell.runtime().drain();
    EXPECT_EQ(fake.fakes.notifier.shown().size(), 1u);
}

TEST_F(TrayTest, TheUpdateItemComesAndGoesAtTheTop)
{
    // An update version puts the update item and a separator above "open"; choosing it notifies
    // that it can't update yet, and nullopt removes both again.
    show_tray_update(app(), "1.2.0");
    auto menu = fake.fakes.tray.menu();
    ASSERT_GE(menu.size(), 3u);
    EXPECT_EQ(menu[0].id, "update");
    EXPECT_EQ(menu[0].label, "Restart to update to 1.2.0");
    EXPECT_EQ(menu[1].id, "");
    EXPECT_EQ(menu[2].id, "open");
    on_tray_item(app(), "update");
    shell.runtime().drain();
    ASSERT_EQ(fake.fakes.notifier.shown().size(), 1u);
    EXPECT_EQ(fake.fakes.notifier.shown()[0].title, "Veskaro can't update yet");
    show_tray_update(app(), std::nullopt);
    EXPECT_EQ(fake.fakes.tray.menu().front().id, "open");
}

}
}
