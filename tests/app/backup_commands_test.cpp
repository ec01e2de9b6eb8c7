/*
 * Tests the back_up_now command and the backup helpers it shares with updates, on a shell over
 * fake desktop facilities. Each test seeds one game, and most first give it a folder holding one
 * save file, a launcher and an installed version, so a backup has something to copy into the
 * vault. Commands go through the shell's hooks and wait for their answer, and the events the page
 * would get are read back from the fake event sink in the order they were sent.
 */
#include "app_fixture.hpp"

#include "app/saves/vault.hpp"

#include <core/saves/backup_list.hpp>
#include <core/saves/take_backup.hpp>

#include <fstream>

namespace veskaro::testing {
namespace {

namespace fs = std::filesystem;

// The seeded game's id; the "saves:changed 8" lines expected below carry this number.
constexpr std::int64_t ID = 8;

class BackUpNowTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        seed_game(ID, "Lighthouse");
    }

    // The game folder lies in the temporary folder beside the data folder, not inside it.
    fs::path game_dir() const { return temp.path() / "Lighthouse"; }

    // Writes an 8-byte save and a launcher, then records folder, launcher, engine and installed
    // version 0.9 under the library lock; with Html as the engine the same file yields no backup.
    void locate(LocalEngine engine)
    {
        fs::create_directories(game_dir() / "save");
        std::ofstream(game_dir() / "save/file1.rmmzsave") << "slot one";
        std::ofstream(game_dir() / "Game.exe") << "MZ";
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        ASSERT_TRUE(set_game_location(library->database(), ID, GameLocation { game_dir(), game_dir() / "Game.exe", engine }));
        ASSERT_TRUE(set_installed_version(library->database(), ID, "0.9"));
    }
};

// Two calls give two backups, the second taken although nothing changed. Files 1 and bytes 8 are
// the single save holding "slot one", and version is the installed 0.9, not the latest 1.0.
TEST_F(BackUpNowTest, TakesTheSavesEveryTimeAndAnswersTheBackup)
{
    locate(LocalEngine::RpgMakerMz);
    for (int i = 0; i < 2; ++i) {
        auto const answer = call("back_up_now", Json { { "id", ID } });
        ASSERT_TRUE(answer) << answer.error();
        auto const backup = Json::parse(answer->dump());
        EXPECT_EQ(backup["reason"], "manual");
        EXPECT_EQ(backup["version"], "0.9");
        EXPECT_EQ(backup["files"], 1);
        EXPECT_EQ(backup["bytes"], 8);
        EXPECT_EQ(backup["sources"][0]["label"], "RPG Maker MZ, in the game's folder");
        // Compact, keys in the manifest's order.
        EXPECT_EQ(answer->dump(), backup.dump());
    }
    EXPECT_EQ(list_backups(app().state.vault_dir, ID).size(), 2u);
    EXPECT_EQ(sent_events(), (std::vector<std::string> { "saves:changed 8", "saves:changed 8" }));
}

TEST_F(BackUpNowTest, NothingToBackUpAnswersNullAndStillTellsThePage)
{
    locate(LocalEngine::Html);
    // No save source: the answer is null, saves:changed is still sent, and the vault folder is
    // never created.
    EXPECT_EQ(call("back_up_now", Json { { "id", ID } }), platform::CommandResult(Json(nullptr)));
    EXPECT_EQ(sent_events(), std::vector<std::string> { "saves:changed 8" });
    EXPECT_FALSE(fs::exists(app().state.vault_dir));
}

TEST_F(BackUpNowTest, RefusalsSendNothing)
{
    // An unlocated game is refused with its title named, an unknown id with a separate message;
    // neither refusal sends an event.
    EXPECT_EQ(call("back_up_now", Json { { "id", ID } }).error(), "Veskaro doesn't know where Lighthouse is yet. Locate its folder first.");
    EXPECT_EQ(call("back_up_now", Json { { "id", 404 } }).error(), "That game isn't in your library.");
    EXPECT_TRUE(sent_events().empty());
}

// The runtime's stop signal reaches the copy: a backup under way when the program ends stops.
TEST_F(BackUpNowTest, TheProgramsEndStopsABackupAndLeavesNothingOfIt)
{
    locate(LocalEngine::RpgMakerMz);
    // Stopping begins before the backup, so the copy meets the raised stop flag at once; the
    // game's vault folder exists afterwards but holds nothing.
    app().runtime.begin_stop();
    auto const taken = back_up_saves(app().state, ID, BackupReason::Manual, app().runtime.stop_flag());
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), BACKUP_STOPPED_TEXT);
    EXPECT_TRUE(fs::is_empty(vault_folder(app().state.vault_dir, ID)));
}

TEST_F(BackUpNowTest, TheBeforeUpdateBackupIsTakenQuietly)
{
    locate(LocalEngine::RpgMakerMz);
    // A true inner value means a backup was taken; it is stored with the BeforeUpdate reason and,
    // unlike back_up_now, sends no event.
    auto const taken = back_up_before_update(app().state, ID, app().runtime.stop_flag());
    ASSERT_TRUE(taken && *taken) << (taken ? "nothing taken" : taken.error());
    EXPECT_EQ(back_up_before_update(app().state, 404, app().runtime.stop_flag()).error(), "That game isn't in your library.");
    auto const backups = list_backups(app().state.vault_dir, ID);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].reason, BackupReason::BeforeUpdate);
    EXPECT_TRUE(sent_events().empty());
}

}
}
