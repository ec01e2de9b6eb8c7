/*
 * Checks how the program starts: the data folder chosen from the environment, the background flag,
 * and what Shell::setup creates, refuses or keeps hidden. The setup tests each build a TempFolder
 * and a TestDesktop, give options_for's options to a Shell, call setup with the fake desktop, then
 * look at the folder, the app's state and the fakes' counters. The close-to-tray tests use the
 * ShellTest fixture's shell and app(), and read notices only after draining the runtime, because
 * the work that shows them is posted there rather than done in the call.
 */
#include "app_fixture.hpp"

#include "app/await.hpp"
#include "app/games/library_commands.hpp"

#include <core/store/library.hpp>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace veskaro::testing {
namespace {

// Traced through the table: a non-empty data_dir wins outright; an empty one falls through to
// xdg_data_home plus the app folder; an empty or relative xdg_data_home ("x", "./x") is passed
// over for home/.local/share; with no home either, nothing can be chosen and nullopt is expected.
TEST(ChooseDataDir, PrefersASetVariableThenTheUserFolder)
{
    // An expected of nullopt means choose_data_dir must fail rather than return any path.
    struct Case {
        SetupEnvironment environment;
        std::optional<std::string> expected;
    };
    std::vector<Case> cases {
        { { .data_dir = "/d", .xdg_data_home = "/x", .home = "/h" }, "/d" },
        { { .data_dir = "", .xdg_data_home = "/x", .home = "/h" }, "/x/com.drovanel.veskaro" },
        { { .xdg_data_home = "", .home = "/h" }, "/h/.local/share/com.drovanel.veskaro" },
        { { .home = "/h" }, "/h/.local/share/com.drovanel.veskaro" },
        { { .xdg_data_home = "x", .home = "/h" }, "/h/.local/share/com.drovanel.veskaro" },
        { { .xdg_data_home = "./x", .home = "/h" }, "/h/.local/share/com.drovanel.veskaro" },
        { { .data_dir = "" }, std::nullopt },
    };
    // value_or("failed") turns a missing result into a path that cannot match, so the mismatch is
    // reported instead of the empty optional being dereferenced.
    for (auto const& [environment, expected] : cases) {
        auto chosen = choose_data_dir(environment);
        if (expected)
            EXPECT_EQ(chosen.value_or("failed"), std::filesystem::path(*expected));
        else
            EXPECT_FALSE(chosen);
    }
}

TEST(BackgroundArg, MatchesOnlyTheExactArgument)
{
    // The flag counts at any position, including the first, and only as the exact bytes: no case
    // folding, no "=value" form and no trimmed spaces.
    EXPECT_TRUE(has_background_arg({ "veskaro", "--background" }));
    EXPECT_TRUE(has_background_arg({ "--background" }));
    EXPECT_FALSE(has_background_arg({ "veskaro", "--Background" }));
    EXPECT_FALSE(has_background_arg({ "veskaro", "--background=1" }));
    EXPECT_FALSE(has_background_arg({ "veskaro", " --background" }));
}

// setup makes every missing parent ("a", "b") as well as covers and thumbs, and creates the
// library file, but leaves the vault folder uncreated while still recording where it will be.
TEST(SetUp, CreatesAMissingDataFolderWithItsFoldersAndLibrary)
{
    TempFolder temp;
    TestDesktop fake;
    auto data = temp.path() / "a" / "b";
    Shell shell(options_for(data));
    auto set_up = shell.setup(fake.desktop);
    ASSERT_TRUE(set_up) << set_up.error();
    EXPECT_TRUE(std::filesystem::is_directory(data / "covers"));
    EXPECT_TRUE(std::filesystem::is_directory(data / "thumbs"));
    EXPECT_TRUE(std::filesystem::exists(data / "library.sqlite3"));
    EXPECT_FALSE(std::filesystem::exists(data / "vault"));
    auto& state = shell.app()->state;
    EXPECT_EQ(state.vault_dir, data / "vault");
    // Without any roots variable, all three roots come from "no-appdata".
    EXPECT_EQ(state.save_roots.current().roaming, data / "no-appdata" / "AppData" / "Roaming");
    // from_environment stays false because no roots variable was set, so the roots were derived
    // from the data folder.
    EXPECT_FALSE(state.save_roots.current().from_environment);
    // Only covers and thumbs are granted to the page's file access, in that order.
    EXPECT_EQ(fake.fakes.files.allowed(), (std::vector<std::filesystem::path> { data / "covers", data / "thumbs" }));
    EXPECT_TRUE(fake.fakes.window.is_visible());
    // The tray's counts follow the window on the serial worker.
    shell.app()->runtime.drain();
    EXPECT_EQ(fake.journal.lines(), (std::vector<std::string> { "tray:menu", "tray:tooltip Veskaro \u00b7 nothing new" }));
}

TEST(SetUp, InTheBackgroundTheWindowStaysHidden)
{
    TempFolder temp;
    TestDesktop fake;
    auto options = options_for(temp.path());
    // Background start keeps the window unshown, yet the tray menu is still set exactly once.
    options.background = true;
    Shell shell(options);
    ASSERT_TRUE(shell.setup(fake.desktop));
    EXPECT_EQ(fake.fakes.window.shows(), 0);
    EXPECT_EQ(fake.fakes.tray.menu_sets(), 1);
}

TEST(SetUp, RootsDirWinsOverTheThreeVariables)
{
    TempFolder temp;
    TestDesktop fake;
    auto options = options_for(temp.path());
    // roots_dir is set alongside the three separate variables; local_low is still built from
    // roots_dir, showing it overrides them.
    options.environment.roots = { .roots_dir = "/profile", .app_data = "/r", .local_app_data = "/l", .user_profile = "/u" };
    Shell shell(options);
    ASSERT_TRUE(shell.setup(fake.desktop));
    EXPECT_EQ(shell.app()->state.save_roots.current().local_low, std::filesystem::path("/profile/AppData/LocalLow"));
}

TEST(SetUp, ADataFolderThatIsAFileFails)
{
    TempFolder temp;
    TestDesktop fake;
    auto data = temp.path() / "data";
    // A plain file where the data folder should be makes creating covers under it fail.
    std::ofstream(data) << "in the way";
    Shell shell(options_for(data));
    auto set_up = shell.setup(fake.desktop);
    ASSERT_FALSE(set_up);
    // The error carries a "can't create <covers path>: " prefix; setup also leaves no app and
    // shows neither window nor tray.
    EXPECT_TRUE(set_up.error().starts_with("can't create " + (data / "covers").string() + ": ")) << set_up.error();
    EXPECT_EQ(shell.app(), nullptr);
    EXPECT_EQ(fake.fakes.window.shows(), 0); // no window, no tray
    EXPECT_EQ(fake.fakes.tray.menu_sets(), 0);
}

TEST(SetUp, AThumbsFolderInTheWayFailsWithTheSystemTextAlone)
{
    TempFolder temp;
    TestDesktop fake;
    // covers already exists here, so the failure comes at thumbs, and that error is the system
    // text with no "can't create" prefix.
    std::filesystem::create_directories(temp.path() / "covers");
    std::ofstream(temp.path() / "thumbs") << "in the way";
    Shell shell(options_for(temp.path()));
    auto set_up = shell.setup(fake.desktop);
    ASSERT_FALSE(set_up);
    EXPECT_FALSE(set_up.error().starts_with("can't create")) << set_up.error();
    EXPECT_FALSE(set_up.error().empty());
    EXPECT_EQ(fake.fakes.window.shows(), 0);
}

TEST(SetUp, AFolderThePageCannotBeGivenFailsWithTheScopesText)
{
    TempFolder temp;
    TestDesktop fake;
    // The fake file scope refuses the grant; setup passes its text through unchanged and stops
    // before the tray or window.
    fake.fakes.files.fail_with("no such folder");
    Shell shell(options_for(temp.path()));
    auto set_up = shell.setup(fake.desktop);
    ASSERT_FALSE(set_up);
    EXPECT_EQ(set_up.error(), "no such folder");
    EXPECT_EQ(fake.fakes.tray.menu_sets(), 0);
    EXPECT_EQ(fake.fakes.window.shows(), 0);
}

TEST(SetUp, ANewerLibraryIsRefused)
{
    TempFolder temp;
    TestDesktop fake;
    {
        // Today's library as a newer version leaves it, with only its version moved on.
        auto database = open_library(temp.path() / "library.sqlite3");
        ASSERT_TRUE(database);
        // Only user_version is raised, from 3 to 4, so the refusal rests on the version number
        // alone.
        ASSERT_TRUE(database->execute("PRAGMA user_version = 4"));
    }
    Shell shell(options_for(temp.path()));
    auto set_up = shell.setup(fake.desktop);
    ASSERT_FALSE(set_up);
    EXPECT_EQ(set_up.error(), "library database: the library was written by a newer Veskaro (schema 4, this one reads up to 3)");
}

// The start's failure names the library's path and what is wrong there, after the prefix every
// library failure has, and leaves what lies there as it was.
TEST(SetUp, ALibraryPathThatHoldsNoLibraryIsRefusedNamingIt)
{
    // The file's content is compared afterwards to prove setup left it untouched.
    std::string const note = "not a library\n";
    struct Case { char const* name; std::function<void(std::filesystem::path const&)> arrange; std::string refusal; };
    Case const cases[] = {
        { "a folder", [](auto const& file) { std::filesystem::create_directory(file); },
            " is a folder, not a library file. It was left unchanged; move it away to start a new library" },
        { "a text file", [&](auto const& file) { std::ofstream(file) << note; },
            " is not a Veskaro library: it is not a database at all. It was left unchanged; move it away to start a new library" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        TestDesktop fake;
        auto const file = temp.path() / "library.sqlite3";
        c.arrange(file);
        Shell shell(options_for(temp.path()));
        auto set_up = shell.setup(fake.desktop);
        ASSERT_FALSE(set_up);
        EXPECT_EQ(set_up.error(), "library database: " + file.string() + c.refusal);
        // A folder must stay empty and a file keep its bytes; no "-wal" file beside it shows
        // nothing was opened for writing there.
        if (std::filesystem::is_directory(file))
            EXPECT_TRUE(std::filesystem::is_empty(file));
        else
            EXPECT_EQ((std::stringstream() << std::ifstream(file).rdbuf()).str(), note);
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
    }
}

TEST(SetUp, CoverPathsFollowTheLibraryToTheCurrentCoversFolder)
{
    TempFolder temp;
    TestDesktop fake;
    std::filesystem::create_directories(temp.path() / "covers");
    // The cover's stored path names another folder; the card must point at the same file name
    // under the current covers folder instead.
    std::ofstream(temp.path() / "covers" / "7.png") << "image";
    {
        auto database = open_library(temp.path() / "library.sqlite3");
        ASSERT_TRUE(database);
        ASSERT_TRUE(insert_game(*database, 7, { .title = "Seven", .latest_version = "1" }));
        ASSERT_TRUE(set_cover_file(*database, 7, "/old/place/covers/7.png"));
    }
    Shell shell(options_for(temp.path()));
    ASSERT_TRUE(shell.setup(fake.desktop));
    auto cards = library(*shell.app());
    ASSERT_TRUE(cards);
    // The cards are dumped and parsed again to index them as Json.
    EXPECT_EQ(Json::parse(cards->dump())[0]["cover"], (temp.path() / "covers" / "7.png").string());
}

class CloseToTray : public ShellTest {
protected:
    // Notices are posted through the runtime, so it is drained before reading; each is flattened
    // to "title|body" for comparison.
    std::vector<std::string> notices()
    {
        shell.runtime().drain();
        std::vector<std::string> seen;
        for (auto const& notice : fake.fakes.notifier.shown())
            seen.push_back(notice.title + "|" + notice.body);
        return seen;
    }
};

TEST_F(CloseToTray, HidesTheWindowAndTellsOnlyOnce)
{
    std::string const notice = "Veskaro is still running|It keeps checking F95zone and tells you when games update. Quit from the tray icon.";
    // The first close hides the window, shows the notice and stores tray_hint_shown = "1"; a
    // second instance shows the window again, and the next close hides it with no new notice.
    shell.on_close_requested();
    EXPECT_FALSE(fake.fakes.window.is_visible());
    EXPECT_EQ(notices(), std::vector<std::string> { notice });
    EXPECT_EQ(read_meta(app(), "tray_hint_shown"), "1");
    shell.on_second_instance({ "veskaro", "--background" });
    EXPECT_TRUE(fake.fakes.window.is_visible());
    shell.on_close_requested();
    EXPECT_FALSE(fake.fakes.window.is_visible());
    EXPECT_EQ(notices().size(), 1u);
    // Deleting the key brings the notice back.
    write_meta(app(), "tray_hint_shown", std::nullopt);
    shell.on_close_requested();
    EXPECT_EQ(notices().size(), 2u);
}

TEST_F(CloseToTray, ABrokenLibraryStillHidesWithoutANotice)
{
    try {
        // The exception unwinds while the lock from lock_library is alive; the test relies on this
        // leaving the library unusable, and expects closing to hide anyway with no notice and no
        // stored hint.
        auto library = lock_library(app().state);
        throw std::runtime_error("broken");
    } catch (std::runtime_error const&) {
    }
    shell.on_close_requested();
    EXPECT_FALSE(fake.fakes.window.is_visible());
    EXPECT_TRUE(notices().empty());
}

TEST_F(CloseToTray, WithoutATrayHostClosingQuitsUntilAHostAppears)
{
    // With no tray host, closing quits with code 0 instead of hiding, shows no notice and stores
    // no hint; once a host appears, closing hides and notifies once.
    fake.fakes.tray.set_host(false);
    shell.on_close_requested();
    EXPECT_EQ(fake.fakes.application.exit_code(), 0);
    EXPECT_EQ(fake.fakes.window.hides(), 0);
    EXPECT_TRUE(notices().empty());
    EXPECT_FALSE(read_meta(app(), "tray_hint_shown"));

    fake.fakes.tray.set_host(true);
    shell.on_close_requested();
    EXPECT_FALSE(fake.fakes.window.is_visible());
    EXPECT_EQ(notices().size(), 1u);
}

TEST_F(CloseToTray, BrowserLinkSwitchAndWatchedWindow)
{
    // browser_link_off is read from the stored meta key, off until it is written as "1".
    EXPECT_FALSE(is_browser_link_off(app()));
    write_meta(app(), "browser_link_off", "1");
    EXPECT_TRUE(is_browser_link_off(app()));
    show_main_window(app());
    EXPECT_TRUE(run_to_end(main_window_watched(app())));
    // After the fake window's state is changed this way, main_window_watched reads false where it
    // read true after show_main_window.
    fake.fakes.window.set_state(true, false);
    EXPECT_FALSE(run_to_end(main_window_watched(app())));
}

}
}
