/*
 * Exercises the save commands ("saves", "open_save_folder", "back_up_now", "restore_backup") by
 * name through the shell, checking their JSON answers, exact error messages, sent events and the
 * files left on disk. SetUp seeds two games: one located as a Ren'Py game whose single save holds
 * "first", and one with no location. Each test backs up, changes the save or the vault, then calls
 * a command. The vault is read back through list_backups and vault_folder, so tests check what was
 * stored as well as what was answered.
 */
#include "app_fixture.hpp"

#include "app/games/running_games.hpp"

#include <core/saves/backup_json.hpp>
#include <core/saves/backup_list.hpp>

#include <fstream>
#include <sstream>

namespace veskaro::testing {
namespace {

namespace fs = std::filesystem;

// Ids seeded in SetUp; 404 is used throughout as an id that is never seeded, which yields the
// not-in-library message.
constexpr std::int64_t ID = 12;
constexpr std::int64_t UNLOCATED = 13;

// Reads the whole file in binary mode so its bytes compare exactly with what write stored.
std::string read(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Creates the parent folders first, so a test can write straight into deep vault paths such as
// game_vault / id / "0/1-1-LT1.save"; opening for output truncates, so writing "second" over
// "first" leaves only "second".
void write(fs::path const& path, std::string const& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A Ren'Py game with one save in its own folder, and a game without a folder.
class SavesCommandsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        seed_game(ID, "Harbour Lights");
        seed_game(UNLOCATED, "Nowhere");
        write(game_dir() / "Harbour.exe", "MZ");
        write(save_file(), "first");
        // The library handle is a local, so it is released when SetUp returns, before any test
        // calls a command.
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        ASSERT_TRUE(set_game_location(library->database(), ID, GameLocation { game_dir(), game_dir() / "Harbour.exe", LocalEngine::RenPy }));
    }

    fs::path game_dir() const { return temp.path() / "Harbour"; }
    // Page 1, slot 1 in Ren'Py's naming, which is what the "saves" answer reports as "Page 1, slot
    // 1".
    fs::path save_file() const { return game_dir() / "game/saves/1-1-LT1.save"; }

    // A failed call records a test failure carrying its error text and answers a null Json; a
    // success is round-tripped through its text so the test sees it as parsed JSON.
    Json answer_of(std::string const& name, Json const& args)
    {
        auto const answer = call(name, args);
        EXPECT_TRUE(answer) << (answer ? "" : answer.error());
        return answer ? Json::parse(answer->dump()) : Json();
    }

    // Answers the id of the new backup, which tests pass to restore_backup or compare with
    // listings.
    std::string backup_now()
    {
        return answer_of("back_up_now", Json { { "id", ID } })["id"].get<std::string>();
    }
};

TEST_F(SavesCommandsTest, SavesAnswersTheLocationsSlotsAndBackups)
{
    auto const id = backup_now();
    // One backup exists here, so "backups" must hold exactly that id.
    auto const view = answer_of("saves", Json { { "id", ID } });
    EXPECT_EQ(view["located"], true);
    EXPECT_EQ(view["supported"], true);
    ASSERT_EQ(view["locations"].size(), 1u);
    EXPECT_EQ(view["locations"][0]["label"], "Ren'Py, in the game's folder");
    EXPECT_EQ(view["locations"][0]["exists"], true);
    ASSERT_EQ(view["saves"].size(), 1u);
    EXPECT_EQ(view["saves"][0]["slot"], "Page 1, slot 1");
    // Not an archive: listed without Ren'Py's details.
    EXPECT_EQ(view["saves"][0]["thumb"], nullptr);
    ASSERT_EQ(view["backups"].size(), 1u);
    EXPECT_EQ(view["backups"][0]["id"], id);

    // A game with no location is not an error: it answers every list empty, and comparing the
    // dumped text also pins the key order.
    EXPECT_EQ(call("saves", Json { { "id", UNLOCATED } })->dump(),
        R"({"located":false,"supported":false,"locations":[],"saves":[],"backups":[]})");
    EXPECT_EQ(call("saves", Json { { "id", 404 } }).error(), "That game isn't in your library.");
}

TEST_F(SavesCommandsTest, OpenSaveFolderOpensOnlyAnExistingFolder)
{
    // Index 0 is the in-game folder, which exists after SetUp wrote the save, so the opener
    // receives its path.
    EXPECT_EQ(call("open_save_folder", Json { { "id", ID }, { "index", 0 } }), platform::CommandResult(Json(nullptr)));
    EXPECT_EQ(fake.fakes.opener.opened(), std::vector<std::string> { (game_dir() / "game/saves").string() });

    EXPECT_EQ(call("open_save_folder", Json { { "id", ID }, { "index", 1 } }).error(), "That save location is in the registry, not a folder.");
    EXPECT_EQ(call("open_save_folder", Json { { "id", UNLOCATED }, { "index", 0 } }).error(), "Veskaro doesn't know where this game is yet.");
    EXPECT_EQ(call("open_save_folder", Json { { "id", 404 }, { "index", 0 } }).error(), "That game isn't in your library.");

    // A file where the folder should be is not opened.
    fs::remove_all(game_dir() / "game/saves");
    write(game_dir() / "game/saves", "a file");
    EXPECT_EQ(call("open_save_folder", Json { { "id", ID }, { "index", 0 } }).error(), "That folder doesn't exist yet: the game hasn't saved there.");
    // The refused call never reached the opener: it still lists only the one folder opened
    // earlier.
    EXPECT_EQ(fake.fakes.opener.opened().size(), 1u);

    fs::remove(game_dir() / "game/saves");
    fs::create_directories(game_dir() / "game/saves");
    // The opener's own error text is appended after "Couldn't open the folder: ".
    fake.fakes.opener.fail_with("no handler");
    EXPECT_EQ(call("open_save_folder", Json { { "id", ID }, { "index", 0 } }).error(), "Couldn't open the folder: no handler");
}

TEST_F(SavesCommandsTest, RestoreBacksUpFirstThenPutsTheFilesBack)
{
    auto const id = backup_now();
    write(save_file(), "second");
    // Cleared so only the restore's events are compared below.
    fake.fakes.events.clear();

    EXPECT_EQ(call("restore_backup", Json { { "id", ID }, { "backupId", id } })->dump(), R"({"files":1,"failed":[]})");
    EXPECT_EQ(read(save_file()), "first");
    EXPECT_EQ(sent_events(), std::vector<std::string> { "saves:changed 12" });

    // The restore made a second backup of the save as it stood ("second") before overwriting it,
    // stored under its source folder "0".
    auto const backups = list_backups(app().state.vault_dir, ID);
    ASSERT_EQ(backups.size(), 2u);
    auto const before = std::ranges::find(backups, BackupReason::BeforeRestore, &Backup::reason);
    ASSERT_NE(before, backups.end());
    EXPECT_EQ(read(vault_folder(app().state.vault_dir, ID) / before->id / "0/1-1-LT1.save"), "second");
}

TEST_F(SavesCommandsTest, ASaveTooBigToBackUpIsNeverRestoredOver)
{
    auto const id = backup_now();
    // The save grew past what a backup holds; sparse, so the test writes almost nothing.
    write(save_file(), "grown");
    // 300 * 1024 * 1024 = 314,572,800 bytes; resize_file extends the file without writing the
    // bytes, so the test stays fast.
    fs::resize_file(save_file(), 300u * 1024 * 1024);
    auto const changed = fs::last_write_time(save_file());

    // The oversized save counts as failed with its path and reason, and zero files are put back.
    EXPECT_EQ(call("restore_backup", Json { { "id", ID }, { "backupId", id } })->dump(),
        Json({ { "files", 0 }, { "failed", { save_file().string() + ": too big for a backup, so the restore left it as it is" } } }).dump());
    EXPECT_EQ(fs::file_size(save_file()), 300u * 1024 * 1024);
    EXPECT_EQ(fs::last_write_time(save_file()), changed);
    std::ifstream in(save_file(), std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "grown");
}

// Eleven after-playing backups are what a failed pruning removal, or an end between a manifest
// and its pruning, leaves: the one restored must outlive the pruning of the backup before it.
TEST_F(SavesCommandsTest, TheBackupRestoredIsNeverPrunedBeforeItIsRead)
{
    auto const game_vault = vault_folder(app().state.vault_dir, ID);
    std::vector<std::string> const rest_kept { "11-played", "10-played", "9-played", "8-played", "7-played", "6-played",
        "5-played", "4-played", "3-played", "2-played" };
    // Each pass rebuilds eleven after-playing backups from scratch and restores the oldest (1), a
    // middle one (6) or the newest (11); in every case 1-played is the one pruned.
    for (int const restored : { 1, 6, 11 }) {
        SCOPED_TRACE(restored);
        fs::remove_all(game_vault);
        for (int i = 1; i <= 11; ++i) {
            Backup backup {
                .id = std::to_string(i) + "-played",
                .created = i,
                .reason = BackupReason::AfterPlaying,
                .files = 1,
                .sources = { { "Ren'Py, in the game's folder", place::InGame { "game/saves" }, "0", 1, 3 } },
                .fingerprint = "0000000000000000",
                .sequence = static_cast<std::uint64_t>(i),
            };
            // Each backup's save holds "v" and its number, so the restored content shows which
            // backup was read.
            write(game_vault / backup.id / "0/1-1-LT1.save", "v" + std::to_string(i));
            write(game_vault / backup.id / "backup.json", manifest_text(backup).value());
        }
        write(save_file(), "playing");

        auto const id = std::to_string(restored) + "-played";
        EXPECT_EQ(answer_of("restore_backup", Json { { "id", ID }, { "backupId", id } }).dump(), R"({"files":1,"failed":[]})");
        EXPECT_EQ(read(save_file()), "v" + std::to_string(restored));

        // Ten after-playing backups stay, the oldest pruned once nothing reads it any more.
        std::vector<std::string> played;
        std::vector<std::string> before_restore;
        for (auto const& backup : list_backups(app().state.vault_dir, ID))
            (backup.reason == BackupReason::AfterPlaying ? played : before_restore).push_back(backup.id);
        // list_backups answers newest first here, so the kept ids run from 11 down to 2.
        EXPECT_EQ(played, rest_kept);
        ASSERT_EQ(before_restore.size(), 1u);
        EXPECT_EQ(read(game_vault / before_restore[0] / "0/1-1-LT1.save"), "playing");
        // Even when 1-played was the one restored, it is gone afterwards, yet its "v1" already
        // reached the save.
        EXPECT_FALSE(fs::exists(game_vault / "1-played"));
    }
}

TEST_F(SavesCommandsTest, RefusalsComeBeforeAnythingIsWritten)
{
    auto const id = backup_now();
    fake.fakes.events.clear();
    auto const refused = [&](std::int64_t game, std::string const& backup) {
        return call("restore_backup", Json { { "id", game }, { "backupId", backup } }).error();
    };

    // Refused while the game is marked running; it is marked stopped again before the next case.
    ASSERT_TRUE(mark_game_running(app().state, ID));
    EXPECT_EQ(refused(ID, id), "Close the game before restoring its saves.");
    mark_game_stopped(app().state, ID);

    EXPECT_EQ(refused(UNLOCATED, id), "Veskaro doesn't know where Nowhere is now. Locate its folder first, then restore.");
    EXPECT_EQ(refused(404, id), "That game isn't in your library.");
    // An empty id, "..", an unknown id and a path leading into another folder all get the same
    // refusal.
    for (auto const* other : { "", "..", "999-manual", "../12/1000-manual" })
        EXPECT_EQ(refused(ID, other), "that isn't one of this game's backups") << other;

    // Still only the one backup and no event: no before-restore backup was made for any refusal.
    EXPECT_EQ(list_backups(app().state.vault_dir, ID).size(), 1u);
    EXPECT_TRUE(sent_events().empty());
}

}
}
