/*
 * Checks when a save counts as held by a backup, using a real backup taken into a temporary vault
 * and a save changed afterwards in one of several ways. It also checks that saves_not_told keeps
 * only the entries that differ from an earlier report.
 */
#include "core/saves/take_backup.hpp"
#include "core/saves/unheld_saves.hpp"

#include "saves_testing.hpp"
#include "support/file_times.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace veskaro;
using veskaro::testing::TempFolder;
using veskaro::testing::write_file;
namespace fs = std::filesystem;

namespace {

// The same id goes to take_backup and to every saves_in_no_backup call, so each lookup sees the
// backup just taken.
constexpr std::int64_t GAME_ID = 7;

// A save counts as held only when a backup holds its bytes at its place: its time alone, or its
// name, doesn't make it so.
TEST(SavesInNoBackup, ABackupHoldsASaveByItsBytesAtItsPlace)
{
    // after_backup changes the save after the backup is taken; held is the expected outcome, where
    // true means saves_in_no_backup returns an empty list.
    struct Case {
        char const* name;
        std::function<void(fs::path const& save)> after_backup;
        bool held;
    };
    Case const cases[] = {
        { "unchanged", [](fs::path const&) {}, true },
        { "touched, same bytes", [](fs::path const& save) { veskaro::testing::set_file_times(save, { 5'000'000'000, 5'000'000'000 }); }, true },
        { "rewritten, same size", [](fs::path const& save) { write_file(save, "slot B"); }, false },
        { "moved to another folder", [](fs::path const& save) {
             // The path is Game/www/save/file1.rmmzsave: the same bytes now live where the context
             // does not look, and the backed-up place is emptied.
             write_file(save.parent_path().parent_path() / "www/save" / save.filename(), "slot A");
             fs::remove(save);
         }, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case keeps one case's backup out of the next case's vault.
        TempFolder temp;
        auto const game = temp.path() / "Game";
        auto const vault = temp.path() / "vault";
        auto const save = game / "save/file1.rmmzsave";
        write_file(save, "slot A");
        SaveContext const context { game, LocalEngine::RpgMakerMz, { in_game_location("MZ", "save") } };
        // The last argument is the clock; a fixed 1000 makes the backup's time the same in every
        // case.
        auto const taken = take_backup({ vault, GAME_ID, context, BackupReason::Manual, std::nullopt, [] { return std::int64_t { 1000 }; } });
        ASSERT_TRUE(taken && *taken);
        // Before any change the save must be held, so a later non-empty result can only come from
        // the change.
        ASSERT_TRUE(saves_in_no_backup(context, vault, GAME_ID).empty());

        c.after_backup(save);

        EXPECT_EQ(saves_in_no_backup(context, vault, GAME_ID).empty(), c.held);
    }
}

TEST(SavesNotTold, OnlySavesToldAsTheyAreNowAreLeftOut)
{
    // Entry a matches exactly and is left out. Entry b has the same path but a different stamp
    // (200 against 100), and entry c is new, so both are kept in their order in now.
    FileStamp const then { 5, 100 };
    UnheldSaves const told { { "/g/save/a", then }, { "/g/save/b", then } };
    UnheldSaves const now { { "/g/save/a", then }, { "/g/save/b", { 5, 200 } }, { "/g/save/c", then } };

    EXPECT_EQ(saves_not_told(now, told), (UnheldSaves { now[1], now[2] }));
}

}
