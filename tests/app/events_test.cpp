#include "app_fixture.hpp"

#include "app/events.hpp"
#include "app/library_commands.hpp"
#include "app/tray.hpp"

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

TEST_F(EventsTest, NotifyLibraryChangedSendsTheEventThenRebuildsTheTray)
{
    notify_library_changed(app());
    auto lines = fake.journal.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "event:library:changed null");
    EXPECT_EQ(lines[1], "tray:tooltip Veskaro");
    EXPECT_EQ(lines[2], "tray:menu");
    ASSERT_EQ(fake.tray.menu.size(), 3u);
    EXPECT_EQ(fake.tray.menu.front().id, "open");
    EXPECT_EQ(fake.tray.menu.back().id, "quit");
}

// Rebuilding the tray reads the library; a command must have let go of the lock by then.
TEST_F(EventsTest, TheLibraryLockIsFreeWhenTheTrayIsRebuilt)
{
    seed_game(1, "One");
    std::vector<bool> lock_was_free;
    fake.tray.on_menu = [&] {
        auto taken = std::async(std::launch::async, [this] { return lock_library(app().state).has_value(); });
        lock_was_free.push_back(taken.wait_for(std::chrono::seconds(2)) == std::future_status::ready && taken.get());
    };
    ASSERT_TRUE(mark_installed(app(), 1, std::nullopt));
    ASSERT_TRUE(mark_played(app(), 1));
    ASSERT_TRUE(mark_not_installed(app(), 1));
    ASSERT_TRUE(set_rating(app(), 1, 4));
    ASSERT_TRUE(set_notes(app(), 1, "n"));
    ASSERT_TRUE(remove_game(app(), 1));
    EXPECT_EQ(lock_was_free, std::vector<bool>(6, true));
}

TEST_F(EventsTest, TrayItemsOpenAndQuit)
{
    on_tray_item(app(), "open");
    on_tray_item(app(), "quit");
    on_tray_item(app(), "unknown");
    EXPECT_EQ(fake.journal.lines(), (std::vector<std::string> { "window:show", "quit:0" }));
}

}
}
