#include "app_fixture.hpp"

#include "app/events.hpp"
#include "app/games/library_commands.hpp"
#include "app/tray/tray.hpp"

#include <future>
#include <thread>

namespace veskaro::testing {
namespace {

using EventsTest = ShellTest;

TEST_F(EventsTest, PayloadsAreCompactAndIdsUnsigned)
{
    emit_library_changed(app());
    emit_check_progress(app(), 3, 10);
    emit_game_id(app(), SAVES_CHANGED_EVENT, 42);
    emit_game_id(app(), SHOW_GAME_EVENT, -1); // ids travel unsigned
    EXPECT_EQ(fake.journal.lines(), (std::vector<std::string> {
                                        "event:library:changed null",
                                        R"(event:check:progress {"done":3,"total":10})",
                                        "event:saves:changed 42",
                                        "event:app:show-game 18446744073709551615",
                                    }));
}

TEST_F(EventsTest, NotifyLibraryChangedSendsTheEventThenRefreshesTheTray)
{
    seed_game(1, "One");
    {
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        ASSERT_TRUE(set_installed_version(library->database(), 1, "0.9"));
    }
    notify_library_changed(app());
    settle();
    EXPECT_EQ(fake.journal.lines(), (std::vector<std::string> { "event:library:changed null", "tray:tooltip Veskaro \u00b7 1 update" }));
}

// Rebuilding the tray reads the library; a command must have let go of the lock by then.
TEST_F(EventsTest, TheLibraryLockIsFreeWhenTheTrayIsRebuilt)
{
    seed_game(1, "One");
    std::vector<bool> lock_was_free;
    // The game has a file to start, so removing it changes the Play submenu.
    {
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        ASSERT_TRUE(set_game_location(library->database(), 1, GameLocation { "/g", "/g/run.sh", LocalEngine::Unknown }));
    }
    fake.tray.on_change = [&] {
        auto taken = std::async(std::launch::async, [this] { return lock_library(app().state).has_value(); });
        lock_was_free.push_back(taken.wait_for(std::chrono::seconds(2)) == std::future_status::ready && taken.get());
    };
    ASSERT_TRUE(mark_installed(app(), 1, std::nullopt));
    settle();
    ASSERT_TRUE(mark_played(app(), 1));
    settle();
    ASSERT_TRUE(mark_not_installed(app(), 1));
    settle();
    ASSERT_TRUE(set_rating(app(), 1, 4));
    settle();
    ASSERT_TRUE(set_notes(app(), 1, "n"));
    settle();
    ASSERT_TRUE(remove_game(app(), 1));
    settle();
    // The first refresh lists the game in the Play submenu and counts it new to play, playing
    // changes the tooltip again and removing changes the menu; the rest change nothing.
    EXPECT_EQ(lock_was_free, std::vector<bool>(4, true));
}

TEST_F(EventsTest, TrayItemsOpenAndQuit)
{
    fake.fakes.window.hide();
    on_tray_item(app(), "unknown");
    EXPECT_FALSE(fake.fakes.window.is_visible());
    EXPECT_FALSE(fake.fakes.application.exit_code());
    on_tray_item(app(), "open");
    EXPECT_TRUE(fake.fakes.window.is_visible());
    on_tray_item(app(), "quit");
    EXPECT_EQ(fake.fakes.application.exit_code(), 0);
}

}
}
