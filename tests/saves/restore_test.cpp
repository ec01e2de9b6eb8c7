/*
 * Tests `restore_backup_files`, which puts a backup's files and registry settings back into a
 * game's current save locations. The `Restore` fixture stores saves in the game's folder, in a
 * system folder and in the registry, and takes a manual backup at time 1000 through a fake `reg`.
 * Most tests then take a before-restore backup at 9000 and pass it in the `RestoreJob`: a file
 * already on disk is replaced only when that backup holds it. Other tests check links, pipes, hard
 * links, crafted ids and manifests, oversized saves and leftover copies. The `RestoreElsewhere`
 * tests cover games whose save folders have moved.
 */
#include "core/saves/backup_list.hpp"
#include "core/saves/restore.hpp"
#include "core/saves/save_locations.hpp"
#include "core/saves/take_backup.hpp"

#include "saves_testing.hpp"
#include "support/file_times.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace veskaro;
using veskaro::testing::FakeReg;
using veskaro::testing::read_file;
using veskaro::testing::TempFolder;
using veskaro::testing::write_file;
namespace fs = std::filesystem;

namespace {

// The game id under which every backup in these tests is kept in the vault.
constexpr std::int64_t GAME_ID = 5;
// The key is passed to the fake `reg`, whose scripts write it or copy it, so a test can check that
// the key made the round trip.
constexpr char const* REGISTRY_KEY = "HKCU\\Software\\Maker\\Game";

// Every regular file and link under a folder with its content or target, to tell that nothing
// changed.
std::map<std::string, std::string> snapshot(fs::path const& folder)
{
    // Keys are paths relative to `folder`. A link maps to "-> target" and is not followed, a
    // folder maps to "/", and a file maps to its bytes, so comparing two snapshots catches any
    // change of content, kind or link target.
    std::map<std::string, std::string> files;
    std::error_code error;
    // Errors end the walk and are not thrown, so a folder that is missing gives an empty snapshot.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        auto const relative = fs::relative(it->path(), folder).string();
        if (it->is_symlink())
            files[relative] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            files[relative] = read_file(it->path());
        else
            files[relative] = "/";
    }
    return files;
}

// A game with saves in its folder, in a system folder and in the registry, and one backup of
// them taken with a fake `reg`.
class Restore : public ::testing::Test {
protected:
    // The fixture's backup holds four entries: the two in-game saves, the system folder's file and
    // the registry export.
    void SetUp() override
    {
        write_file(game() / "game/saves/1-1-LT1.save", "in game");
        write_file(game() / "game/saves/sub/2-1-LT1.save", "nested");
        write_file(system() / "persistent", "system");
        // The export script writes its second argument (the key) into its third (the output file),
        // so the stored "settings.reg" holds the key text.
        FakeReg reg(temp.path() / "export-bin", "#!/bin/sh\nprintf '%s' \"$2\" > \"$3\"\n");
        auto taken = take_backup({
            .vault = vault(),
            .game_id = GAME_ID,
            .context = { game(), LocalEngine::RenPy, locations() },
            .reason = BackupReason::Manual,
            .now = [] { return std::int64_t { 1000 }; },
        });
        // `take_backup` answers an expected whose value is itself optional, so both layers must be
        // set for a backup to exist.
        ASSERT_TRUE(taken && *taken);
        ASSERT_EQ((*taken)->files, 4u);
    }

    fs::path game() const { return temp.path() / "Game"; }
    fs::path system() const { return temp.path() / "AppData/Game"; }
    fs::path vault() const { return temp.path() / "vault"; }
    // The backup's id, and so its folder name, comes from the time 1000 and the manual reason.
    fs::path backup() const { return vault_folder(vault(), GAME_ID) / "1000-manual"; }

    // The order matters: a backup stores each location under its index ("0", "1", "2"), which
    // later tests use to reach stored copies such as "2/settings.reg".
    std::vector<SaveLocation> locations() const
    {
        return {
            in_game_location("Ren'Py, in the game's folder", "game/saves"),
            system_location("Ren'Py, in AppData", system()),
            SaveLocation { place::Registry { REGISTRY_KEY }, "Unity settings, in the registry", std::nullopt },
        };
    }

    // A manual backup of the game's saves now, taken at `now`.
    std::optional<Backup> back_up(std::int64_t now)
    {
        auto taken = take_backup({
            .vault = vault(),
            .game_id = GAME_ID,
            .context = { game(), LocalEngine::RenPy, locations() },
            .reason = BackupReason::Manual,
            .now = [now] { return now; },
        });
        // Flattens the expected-of-optional into a plain optional; a failure becomes nullopt.
        return taken ? *taken : std::nullopt;
    }

    // As the command does: the saves as they are now backed up first, then the restore.
    RestoreJob job_after_backup(std::string const& id, std::vector<SaveLocation> const& now)
    {
        // The before-restore backup is taken against `now`, the locations the restore will use, at
        // time 9000 so that its id differs from the backup being restored.
        auto before = take_backup({
            .vault = vault(),
            .game_id = GAME_ID,
            .context = { game(), LocalEngine::RenPy, now },
            .reason = BackupReason::BeforeRestore,
            .now = [] { return std::int64_t { 9000 }; },
        });
        EXPECT_TRUE(before) << before.error();
        RestoreJob job { vault(), GAME_ID, id, game(), now };
        // Without a before-restore backup, a restore leaves every file already on disk as it is
        // (see OnlyFilesTheBackupBeforeHoldsAreReplaced).
        job.before_restore = before ? *before : std::nullopt;
        return job;
    }

    std::expected<RestoreResult, std::string> restore(std::string const& id = "1000-manual")
    {
        return restore_backup_files(job_after_backup(id, locations()));
    }

    // The restore alone, for the refusals that come before anything is written.
    std::expected<RestoreResult, std::string> restore_without_backup(std::string const& id)
    {
        // No before-restore backup is taken here, so a refused id or manifest is checked with
        // nothing new written to the vault.
        return restore_backup_files({ vault(), GAME_ID, id, game(), locations() });
    }

    TempFolder temp;
};

}

// A save the backup does not hold is kept. A save that was changed or deleted comes back. A system
// folder that is gone is made again. The registry is imported.
TEST_F(Restore, PutsEveryFileAndTheRegistryBackAndKeepsOtherFiles)
{
    write_file(game() / "game/saves/1-1-LT1.save", "newer, replaced");
    write_file(game() / "game/saves/9-9-LT1.save", "not in the backup");
    fs::remove_all(system());
    fs::remove(game() / "game/saves/sub/2-1-LT1.save");
    // The import script fails unless its first argument is "import", and it copies the file it is
    // given next to itself, so the test can read what was imported.
    FakeReg reg(temp.path() / "import-bin", "#!/bin/sh\n[ \"$1\" = import ] || exit 2\ncp \"$2\" \"$(dirname \"$0\")/imported\"\n");

    auto const result = restore();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->files, 4u);
    EXPECT_TRUE(result->failed.empty());
    EXPECT_EQ(read_file(game() / "game/saves/1-1-LT1.save"), "in game");
    EXPECT_EQ(read_file(game() / "game/saves/sub/2-1-LT1.save"), "nested");
    EXPECT_EQ(read_file(game() / "game/saves/9-9-LT1.save"), "not in the backup");
    EXPECT_EQ(read_file(system() / "persistent"), "system");
    EXPECT_EQ(read_file(temp.path() / "import-bin/imported"), REGISTRY_KEY);
    // The JSON form reports the count and an empty list of failures.
    EXPECT_EQ(restore_result_json(*result).dump(), R"({"files":4,"failed":[]})");
}

// The times are set on the stored copies under "0" and "1", and each restored file must carry the
// same times.
TEST_F(Restore, EveryFileComesBackWithItsTimes)
{
    using namespace std::chrono_literals;
    using veskaro::testing::set_file_times;
    // The stored copies' own times, so only the restore is judged here; saves newer than them are
    // in the game's folder.
    std::map<fs::path, veskaro::testing::FileTimes> const times {
        { game() / "game/saves/1-1-LT1.save", set_file_times(backup() / "0/1-1-LT1.save", veskaro::testing::saved_ago(24h)) },
        { game() / "game/saves/sub/2-1-LT1.save", set_file_times(backup() / "0/sub/2-1-LT1.save", veskaro::testing::saved_ago(96h)) },
        { system() / "persistent", set_file_times(backup() / "1/persistent", veskaro::testing::saved_ago(48h)) },
    };
    // A newer write makes the restore replace this save rather than find it already in place.
    write_file(game() / "game/saves/1-1-LT1.save", "newer, replaced");
    FakeReg reg(temp.path() / "import-bin", "#!/bin/sh\nexit 0\n");

    auto const result = restore();

    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->failed, std::vector<std::string> {});
    for (auto const& [restored, kept] : times)
        EXPECT_EQ(veskaro::testing::file_times(restored), kept) << restored;
    EXPECT_EQ(read_file(game() / "game/saves/1-1-LT1.save"), "in game");
}

TEST_F(Restore, FailuresAreCollectedAndTheRestGoesOn)
{
    // Deleting the stored registry export makes only that location fail; the three files still
    // come back.
    fs::remove(backup() / "2/settings.reg");
    fs::remove_all(game());
    auto const result = restore();
    ASSERT_TRUE(result) << result.error();
    // A game folder that is gone is made anew.
    EXPECT_EQ(result->files, 3u);
    EXPECT_EQ(result->failed, std::vector<std::string> { "Unity settings, in the registry: the registry settings couldn't be put back" });
    EXPECT_EQ(read_file(game() / "game/saves/1-1-LT1.save"), "in game");
}

TEST_F(Restore, NeverWritesThroughALink)
{
    auto const outside = temp.path() / "outside";
    write_file(outside / "1-1-LT1.save", "precious");
    write_file(outside / "target", "precious too");
    // The save folder becomes a link to "outside", and the system save becomes a link to a file
    // there. Nothing under "outside" may change.
    fs::remove_all(game() / "game/saves");
    // A downloaded game folder whose save folder is a link elsewhere.
    fs::create_directory_symlink(outside, game() / "game/saves");
    fs::remove(system() / "persistent");
    fs::create_symlink(outside / "target", system() / "persistent");
    FakeReg reg(temp.path() / "import-bin", "#!/bin/sh\nexit 0\n");

    auto const before = snapshot(outside);
    auto const result = restore();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(snapshot(outside), before);
    // Three failures: the two in-game saves under the linked folder, and the linked system file.
    ASSERT_EQ(result->failed.size(), 3u);
    EXPECT_TRUE(result->failed[0].starts_with((game() / "game/saves/1-1-LT1.save").string() + ": ")) << result->failed[0];
    // Said in words: the system's own speak of "too many levels of symbolic links".
    EXPECT_EQ(result->failed[2], (system() / "persistent").string() + ": the save there is a link, which a restore does not write through");
    // The link itself is left in place and is not replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(system() / "persistent"));
}

// What is in a save's way is named in words: the system speaks of "Not a directory" for a link
// where a folder should be, and of "Is a directory" for a pipe.
TEST_F(Restore, WhatIsInASavesWayIsNamed)
{
    // Each case rebuilds the game's saves as newer files, sets up one obstacle, and lists the
    // failures and the saves that should still come back with the backup's bytes.
    auto const outside = temp.path() / "outside";
    auto const saves = game() / "game/saves";
    auto const folder_link = ": the save folder is a link, which a restore does not write through";
    auto const not_regular = ": not a regular file, so the restore left it as it is";
    struct Case {
        char const* what;
        std::function<void()> arrange;
        std::vector<std::string> failed;
        // The saves still put back, with the backup's bytes.
        std::map<fs::path, std::string> restored;
        // True only when the obstacle is a named pipe, which must still be there after the
        // restore.
        bool pipe = false;
    };
    std::vector<Case> const cases {
        { "the save folder is a link",
            [&] {
                fs::remove_all(saves);
                fs::create_directory_symlink(outside, saves);
            },
            { (saves / "1-1-LT1.save").string() + folder_link, (saves / "sub/2-1-LT1.save").string() + folder_link },
            {},
            false },
        { "a folder inside it is a link",
            [&] {
                fs::remove_all(saves / "sub");
                fs::create_directory_symlink(outside, saves / "sub");
            },
            { (saves / "sub/2-1-LT1.save").string() + folder_link },
            { { saves / "1-1-LT1.save", "in game" } },
            false },
        { "a pipe where a save was",
            [&] {
                fs::remove(saves / "1-1-LT1.save");
                // A pipe in place of a save: opening it for writing could block, so the restore
                // must leave it alone.
                ASSERT_EQ(::mkfifo((saves / "1-1-LT1.save").c_str(), 0600), 0);
            },
            { (saves / "1-1-LT1.save").string() + not_regular },
            { { saves / "sub/2-1-LT1.save", "nested" } },
            true },
    };
    FakeReg reg(temp.path() / "import-bin", "#!/bin/sh\nexit 0\n");
    // Removing and rebuilding the game and "outside" for each case keeps an obstacle from one case
    // out of the next.
    for (auto const& [what, arrange, failed, restored, pipe] : cases) {
        SCOPED_TRACE(what);
        fs::remove_all(game());
        fs::remove_all(outside);
        write_file(saves / "1-1-LT1.save", "newer");
        write_file(saves / "sub/2-1-LT1.save", "newer");
        write_file(outside / "2-1-LT1.save", "precious");
        write_file(system() / "persistent", "newer");
        arrange();
        auto const untouched = snapshot(outside);

        auto const result = restore();
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result->failed, failed);
        EXPECT_EQ(snapshot(outside), untouched);
        // The rest comes back: the listed saves, the system folder's file and the registry.
        EXPECT_EQ(result->files, restored.size() + 2);
        for (auto const& [path, bytes] : restored)
            EXPECT_EQ(read_file(path), bytes) << path;
        EXPECT_EQ(read_file(system() / "persistent"), "system");
        EXPECT_EQ(fs::is_fifo(fs::symlink_status(saves / "1-1-LT1.save")), pipe);
    }
}

// The save shares an inode with "outside". The restore must put a new file in place, so the other
// name keeps its bytes.
TEST_F(Restore, AHardLinkIsReplacedNotWrittenThrough)
{
    auto const outside = temp.path() / "outside";
    write_file(outside, "precious");
    fs::remove(game() / "game/saves/1-1-LT1.save");
    fs::create_hard_link(outside, game() / "game/saves/1-1-LT1.save");
    ASSERT_TRUE(restore());
    EXPECT_EQ(read_file(outside), "precious");
    EXPECT_EQ(read_file(game() / "game/saves/1-1-LT1.save"), "in game");
}

TEST_F(Restore, RefusedIdsAndCraftedManifestsLeaveTheDiskUnchanged)
{
    auto const manifest = read_file(backup() / "backup.json");
    // Swaps the first occurrence of `from` in the stored manifest's text, failing the test when it
    // is absent, so each case changes exactly one field.
    auto const replaced = [&](std::string const& from, std::string const& to) {
        auto text = manifest;
        auto const at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // The system folder's path in JSON-escaped form, as it appears in the manifest, so it can be
    // found and swapped.
    auto const system_text = nlohmann::json(system().string()).dump();
    struct Case {
        std::string name;
        std::string id;
        std::optional<std::string> manifest;
        std::string answer;
    };
    // Ids with a separator or with ".." are refused as not being a backup at all. An id with no
    // backup, an empty id, an unparsable manifest, and stored or in-game paths that are absolute
    // or climb out are refused as damaged.
    Case const cases[] = {
        { "slash", "1000-manual/../1000-manual", std::nullopt, NOT_A_BACKUP_TEXT },
        { "backslash", "a\\b", std::nullopt, NOT_A_BACKUP_TEXT },
        { "two dots inside a name", "a..b", std::nullopt, NOT_A_BACKUP_TEXT },
        { "dots alone", "..", std::nullopt, NOT_A_BACKUP_TEXT },
        { "no such backup", "999-manual", std::nullopt, DAMAGED_BACKUP_TEXT },
        { "empty id", "", std::nullopt, DAMAGED_BACKUP_TEXT },
        { "damaged manifest", "1000-manual", "{", DAMAGED_BACKUP_TEXT },
        { "stored folder climbing out", "1000-manual", replaced(R"("storedAs": "0")", R"("storedAs": "../../..")"), DAMAGED_BACKUP_TEXT },
        { "stored folder absolute", "1000-manual", replaced(R"("storedAs": "0")", R"("storedAs": "/etc")"), DAMAGED_BACKUP_TEXT },
        { "in-game folder climbing out", "1000-manual", replaced(R"("relative": "game/saves")", R"("relative": "game/../../..")"), DAMAGED_BACKUP_TEXT },
        { "in-game folder absolute", "1000-manual", replaced(R"("relative": "game/saves")", R"("relative": "/tmp")"), DAMAGED_BACKUP_TEXT },
    };
    for (auto const& c : cases) {
        if (c.manifest)
            write_file(backup() / "backup.json", *c.manifest);
        // The snapshot covers the whole temporary folder, so a refusal must write nothing
        // anywhere, including the vault.
        auto const before = snapshot(temp.path());
        auto const result = restore_without_backup(c.id);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.answer) << c.name;
        EXPECT_EQ(snapshot(temp.path()), before) << c.name;
        // The original manifest goes back after every case, so each crafted manifest is tried
        // alone.
        write_file(backup() / "backup.json", manifest);
    }

    // A folder or registry source that isn't one of the game's locations now is passed over.
    auto const elsewhere = temp.path() / "elsewhere";
    // The system source now names a folder that is not among the locations, and the job is given
    // only the in-game location, so the system and registry entries are both out of place.
    write_file(backup() / "backup.json", replaced(system_text, nlohmann::json(elsewhere.string()).dump()));
    FakeReg reg(temp.path() / "import-bin", "#!/bin/sh\nexit 0\n");
    auto const result = restore_backup_files(job_after_backup("1000-manual", { locations()[0] }));
    ASSERT_TRUE(result);
    // Only the two in-game saves come back; the other two sources are named as failures.
    EXPECT_EQ(result->files, 2u);
    EXPECT_EQ(result->failed, (std::vector<std::string> {
        "Ren'Py, in AppData: that place isn't one of this game's save locations now",
        "Unity settings, in the registry: that place isn't one of this game's save locations now",
    }));
    // The foreign folder named in the manifest must not be created.
    EXPECT_FALSE(fs::exists(elsewhere));
}

TEST_F(Restore, OnlyListedBackupsCount)
{
    EXPECT_TRUE(is_listed_backup(vault(), GAME_ID, "1000-manual"));
    // The same id under another game's vault folder is not that game's backup.
    EXPECT_FALSE(is_listed_backup(vault(), GAME_ID + 1, "1000-manual"));
    EXPECT_FALSE(is_listed_backup(vault(), GAME_ID, ""));
    // A folder without a valid manifest is no backup.
    fs::create_directories(vault_folder(vault(), GAME_ID) / "2000-manual");
    EXPECT_FALSE(is_listed_backup(vault(), GAME_ID, "2000-manual"));
}

TEST_F(Restore, NamesUpToTheSystemsLimitComeBack)
{
    // 250 + 5 bytes is a 255-byte name, the limit for a single name on common Linux file systems.
    // A 205-byte name is tried as well.
    auto const longest = std::string(250, 'n') + ".save";
    for (auto const& name : { std::string(200, 'a') + ".save", longest }) {
        write_file(game() / "game/saves" / name, name.substr(0, 3));
        // A fresh backup holds the long name, and the file is then removed, so only the restore
        // can bring it back.
        auto const taken = back_up(2000);
        ASSERT_TRUE(taken);
        fs::remove(game() / "game/saves" / name);

        auto const result = restore(taken->id);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result->failed, std::vector<std::string> {}) << name.size();
        EXPECT_EQ(read_file(game() / "game/saves" / name), name.substr(0, 3));
    }
}

TEST_F(Restore, CopiesAKilledRunLeftAreRemovedAndNeverBackedUpWhileLookalikesAreSaves)
{
    auto const saves = game() / "game/saves";
    // A pid with no running process, and this test's own pid, give one copy left by a run that is
    // gone and one still being written.
    auto const ended = std::to_string(veskaro::testing::ended_process_id());
    auto const running = std::to_string(::getpid());
    // Left by a killed restore, and one still being written.
    auto const stale = ".veskaro-" + ended + "-0";
    auto const in_flight = ".veskaro-" + running + "-123456";
    // A player's files named as earlier versions named their copies: the pid of one is gone, of
    // another (1) always runs. Only the prefixed form is ours, so these are saves.
    std::vector<std::string> const lookalikes { "chapter3.tmp-20240501-1", "x.tmp-1-1", "1-1-LT1.save.tmp-" + ended + "-7" };

    auto const plant = [&] {
        write_file(saves / stale, "half a save");
        write_file(saves / in_flight, "being written");
        for (auto const& name : lookalikes)
            write_file(saves / name, "player's " + name);
    };
    auto const names_left = [&] {
        std::set<std::string> names;
        for (auto const& entry : fs::directory_iterator(saves))
            names.insert(entry.path().filename().string());
        return names;
    };
    // After a restore or a backup, the stale copy is gone and the copy being written by a live
    // process stays.
    std::set<std::string> expected { "1-1-LT1.save", "sub", in_flight };
    expected.insert(lookalikes.begin(), lookalikes.end());

    plant();
    ASSERT_TRUE(restore());
    EXPECT_EQ(names_left(), expected);

    plant();
    auto const taken = back_up(3000);
    ASSERT_TRUE(taken);
    EXPECT_EQ(names_left(), expected);
    // The new backup holds the saves and the lookalikes, and neither leftover copy, not even the
    // live one.
    std::map<std::string, std::string> stored { { "1-1-LT1.save", "in game" }, { "sub", "/" }, { "sub/2-1-LT1.save", "nested" } };
    for (auto const& name : lookalikes)
        stored.emplace(name, "player's " + name);
    EXPECT_EQ(snapshot(vault_folder(vault(), GAME_ID) / taken->id / "0"), stored);
}

TEST_F(Restore, AFolderTheGameSavesToIsMadeAnewWhenGone)
{
    fs::remove_all(system());
    FakeReg reg(temp.path() / "import-bin", "#!/bin/sh\nexit 0\n");
    // The saves view lists such a folder only while it exists.
    auto job = job_after_backup("1000-manual", { locations()[0], locations()[2] });
    job.is_save_folder = [&](fs::path const& folder) { return folder == system(); };

    auto const result = restore_backup_files(job);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->failed, std::vector<std::string> {});
    EXPECT_EQ(read_file(system() / "persistent"), "system");
}

namespace {

// What tells that nobody wrote a file: the same inode, size and change time (which no one can
// set back), and its first and last bytes.
struct Untouched {
    // `changed` is the change time in nanoseconds, which a write always moves. `ends` is the first
    // and last eight bytes.
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t changed = 0;
    std::string ends;
    bool operator==(Untouched const&) const = default;
};

Untouched untouched_state(fs::path const& path)
{
    struct stat info {};
    // A path that cannot be stat'ed gives the all-zero state.
    if (::stat(path.c_str(), &info) != 0)
        return {};
    std::ifstream in(path, std::ios::binary);
    std::string head(8, '\0');
    std::string tail(8, '\0');
    in.read(head.data(), 8);
    // Seeks back eight bytes from the end, so the file must hold at least eight bytes for `tail`
    // to be filled.
    in.seekg(-8, std::ios::end);
    in.read(tail.data(), 8);
    return { info.st_ino, info.st_size, std::int64_t { info.st_ctim.tv_sec } * 1'000'000'000 + info.st_ctim.tv_nsec, head + tail };
}

// A sparse save of `size` bytes with marks at both ends.
void write_sparse_save(fs::path const& path, std::uintmax_t size)
{
    // The mark at the start is written first. Resizing then extends the file without writing the
    // bytes in between, and the end mark goes into the last eight bytes.
    write_file(path, "BIG-SAVE");
    fs::resize_file(path, size);
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(size - 8));
    out.write("END-SAVE", 8);
}

}

TEST_F(Restore, ASaveTooBigForTheBackupBeforeIsKeptAndNamed)
{
    auto const big = game() / "game/saves/1-1-LT1.save";
    // A save of 300 MiB that the before-restore backup cannot take; being sparse, it costs little
    // disk.
    write_sparse_save(big, 300u * 1024 * 1024);
    auto const kept = untouched_state(big);
    ASSERT_EQ(kept.ends, "BIG-SAVEEND-SAVE");
    FakeReg reg(temp.path() / "import-bin", "#!/bin/sh\nexit 0\n");

    auto const result = restore();

    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->failed, std::vector<std::string> { big.string() + ": too big for a backup, so the restore left it as it is" });
    // Three: the nested save, the system file and the registry. The oversized save is named and
    // left alone.
    EXPECT_EQ(result->files, 3u);
    EXPECT_EQ(untouched_state(big), kept);
    // Everything else came back.
    EXPECT_EQ(read_file(game() / "game/saves/sub/2-1-LT1.save"), "nested");
    EXPECT_EQ(read_file(system() / "persistent"), "system");
}

TEST_F(Restore, OnlyFilesTheBackupBeforeHoldsAreReplaced)
{
    auto const write_saves = [&] {
        write_file(game() / "game/saves/1-1-LT1.save", "held");
        write_file(game() / "game/saves/sub/2-1-LT1.save", "not held");
        write_file(system() / "persistent", "nothing to keep it");
    };
    write_saves();
    auto const saves = game() / "game/saves";
    fs::remove(system() / "persistent");
    fs::remove(saves / "sub/2-1-LT1.save");
    // The backup before the restore, taken while those two were away.
    auto const before = take_backup({ vault(), GAME_ID, { game(), LocalEngine::RenPy, locations() }, BackupReason::BeforeRestore,
        std::nullopt, [] { return std::int64_t { 9000 }; } });
    ASSERT_TRUE(before && *before);
    write_saves();
    FakeReg reg(temp.path() / "import-bin", "#!/bin/sh\nexit 0\n");

    struct Case {
        std::string name;
        std::optional<Backup> before;
        std::vector<std::string> failed;
    };
    auto const not_held = [](fs::path const& path) {
        return path.string() + ": the backup before the restore doesn't hold it, so the restore left it as it is";
    };
    auto const no_room = [](fs::path const& path) {
        return path.string() + ": the backup before the restore had no room left for it, so the restore left it as it is";
    };
    // The same backup marked as having skipped a file, which turns "doesn't hold it" into "had no
    // room left for it" in the failures.
    auto full = **before;
    full.skipped = 1;
    Case const cases[] = {
        { "nothing was backed up", std::nullopt, { not_held(saves / "1-1-LT1.save"), not_held(saves / "sub/2-1-LT1.save"), not_held(system() / "persistent") } },
        { "two files missed the backup", *before, { not_held(saves / "sub/2-1-LT1.save"), not_held(system() / "persistent") } },
        { "the backup was full", full, { no_room(saves / "sub/2-1-LT1.save"), no_room(system() / "persistent") } },
    };
    // Each case writes the saves again and records their untouched state, so it can check that
    // every file named as left alone kept its inode, size, change time and ends.
    for (auto const& c : cases) {
        write_saves();
        auto const nested = untouched_state(saves / "sub/2-1-LT1.save");
        auto const persistent = untouched_state(system() / "persistent");
        RestoreJob job { vault(), GAME_ID, "1000-manual", game(), locations() };
        job.before_restore = c.before;

        auto const result = restore_backup_files(job);

        ASSERT_TRUE(result) << c.name << ": " << result.error();
        EXPECT_EQ(result->failed, c.failed) << c.name;
        EXPECT_EQ(untouched_state(saves / "sub/2-1-LT1.save"), nested) << c.name;
        EXPECT_EQ(untouched_state(system() / "persistent"), persistent) << c.name;
        // The first save is replaced only when a before-restore backup holds it; with none, it
        // keeps "held".
        EXPECT_EQ(read_file(saves / "1-1-LT1.save"), c.before ? "in game" : "held") << c.name;
    }
}

TEST(RestoreElsewhere, AFolderNoLongerTheGamesIsLeftAsItIs)
{
    TempFolder temp;
    auto const game = temp.path() / "Tale";
    auto const vault = temp.path() / "vault";
    // The per-user folders are built under a fake profile, so no real user folder is searched.
    auto const roots = app_data_roots(temp.path() / "profile");
    auto const renpy = roots.roaming / "RenPy";
    // A Ren'Py game whose save directory can't be read: its saves are found by its name.
    write_file(game / "Tale.exe", "MZ");
    write_file(game / "game/saves/1-1-LT1.save", "tale in game");
    write_file(renpy / "TaleOfTwo-1700000000/1-1-LT1.save", "tale, saved long ago");
    write_file(renpy / "TaleOfTwo-1700000000/2-1-LT1.save", "tale, second slot");
    // The locations are computed on each call, so the job below sees the folders that exist at
    // that time, including one that appeared later.
    auto const context = [&] {
        return SaveContext { game, LocalEngine::RenPy, save_locations(LocalEngine::RenPy, game, game / "Tale.exe", "Tale", roots) };
    };
    // The in-game folder and the folder "TaleOfTwo-1700000000" found by the game's name.
    ASSERT_EQ(context().locations.size(), 2u);
    auto const taken = [&](BackupReason reason, std::int64_t now) {
        auto backup = take_backup({ vault, GAME_ID, context(), reason, std::nullopt, [now] { return now; } });
        EXPECT_TRUE(backup && *backup);
        return backup && *backup ? **backup : Backup {};
    };
    auto const chosen = taken(BackupReason::Manual, 1000);

    // Since then the game's own folder appeared, and the other game saved over its first slot.
    write_file(renpy / "Tale-1800000000/1-1-LT1.save", "tale, newest");
    write_file(renpy / "TaleOfTwo-1700000000/1-1-LT1.save", "the other game's newest");
    fs::remove(renpy / "TaleOfTwo-1700000000/2-1-LT1.save");
    write_file(game / "game/saves/1-1-LT1.save", "tale in game, changed");
    auto const other = snapshot(renpy / "TaleOfTwo-1700000000");
    auto const kept = untouched_state(renpy / "TaleOfTwo-1700000000/1-1-LT1.save");

    RestoreJob job { vault, GAME_ID, chosen.id, game, context().locations };
    // The callback reports whether a folder still belongs to this game. Here it rejects
    // "TaleOfTwo-1700000000", so neither of its saved files is written back.
    job.is_save_folder = [&](fs::path const& folder) {
        return is_save_folder_of_game(folder, LocalEngine::RenPy, game, game / "Tale.exe", "Tale", roots);
    };
    job.before_restore = taken(BackupReason::BeforeRestore, 2000);
    auto const result = restore_backup_files(job);

    ASSERT_TRUE(result) << result.error();
    auto const elsewhere = [&](std::string const& name) {
        return (renpy / "TaleOfTwo-1700000000" / name).string()
            + ": that folder isn't one of this game's save locations now, so the restore left it alone";
    };
    EXPECT_EQ(result->failed, (std::vector<std::string> { elsewhere("1-1-LT1.save"), elsewhere("2-1-LT1.save") }));
    // Only the in-game save comes back. The folder the backup never held keeps its newest save.
    EXPECT_EQ(result->files, 1u);
    EXPECT_EQ(snapshot(renpy / "TaleOfTwo-1700000000"), other);
    EXPECT_EQ(untouched_state(renpy / "TaleOfTwo-1700000000/1-1-LT1.save"), kept);
    EXPECT_EQ(read_file(renpy / "Tale-1800000000/1-1-LT1.save"), "tale, newest");
    EXPECT_EQ(read_file(game / "game/saves/1-1-LT1.save"), "tale in game");
}

TEST(RestoreElsewhere, AnInGameFolderNoLongerASaveLocationIsNotWritten)
{
    TempFolder temp;
    auto const game = temp.path() / "Game";
    auto const vault = temp.path() / "vault";
    write_file(game / "www/save/file1.rpgsave", "mv save");
    auto const backup = take_backup({ vault, GAME_ID, { game, LocalEngine::RpgMakerMv, { in_game_location("MV", "www/save") } },
        BackupReason::Manual, std::nullopt, [] { return std::int64_t { 1000 }; } });
    ASSERT_TRUE(backup && *backup);
    fs::remove_all(game / "www");

    // The game is now one whose saves live elsewhere in its folder, and no longer in "www/save".
    auto const result = restore_backup_files({ vault, GAME_ID, (*backup)->id, game, { in_game_location("MZ", "save") } });

    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->files, 0u);
    EXPECT_EQ(result->failed, std::vector<std::string> { (game / "www/save/file1.rpgsave").string()
        + ": that folder isn't one of this game's save locations now, so the restore left it alone" });
    EXPECT_FALSE(fs::exists(game / "www"));
}

TEST(RestoreElsewhere, AnRpgMakerBackupComesBackIntoTheLayoutTheGameHasNow)
{
    TempFolder temp;
    auto const old_game = temp.path() / "A";
    auto const game = temp.path() / "B";
    auto const vault = temp.path() / "vault";
    write_file(old_game / "save/file1.rpgsave", "top save");
    auto const backup = take_backup({ vault, GAME_ID, { old_game, LocalEngine::RpgMakerMv, { in_game_location("MV", "save") } },
        BackupReason::BeforeUpdate, std::nullopt, [] { return std::int64_t { 1000 }; } });
    ASSERT_TRUE(backup && *backup);
    // This file marks the new game as laid out under "www", which the restore uses, with the
    // engine set on the job, to send the backup's "save" files into "www/save".
    write_file(game / "www/js/rpg_core.js", "");

    RestoreJob job { vault, GAME_ID, (*backup)->id, game, { in_game_location("MV", "www/save") } };
    job.engine = LocalEngine::RpgMakerMv;
    auto const result = restore_backup_files(job);

    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->files, 1u);
    EXPECT_TRUE(result->failed.empty()) << result->failed.front();
    EXPECT_EQ(read_file(game / "www/save/file1.rpgsave"), "top save");
    // No "save" folder is created at the top of the game.
    EXPECT_FALSE(fs::exists(game / "save"));
}

// An MZ game that could run from either layout saved into both; the version it is restored into is
// laid out one way, so two saved files lead to each of its files. The copy from the folder the
// game saves in now is written, once; the other is named.
TEST(RestoreElsewhere, TwoSavedFilesForOnePlaceAreWrittenOnceFromTheFolderTheGameUsesNow)
{
    struct Case {
        char const* layout_now;
        char const* loser;
    };
    // Each layout is tried in turn as the one the game uses now, so each source is both winner and
    // loser once.
    Case const cases[] = { { "save", "www/save" }, { "www/save", "save" } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.layout_now);
        TempFolder temp;
        auto const old_game = temp.path() / "MZ 1.0";
        auto const game = temp.path() / "MZ 2.0";
        auto const vault = temp.path() / "vault";
        write_file(old_game / "save/file1.rmmzsave", "from save");
        write_file(old_game / "save/global.rmmzsave", "global");
        write_file(old_game / "www/save/file1.rmmzsave", "from www/save");
        write_file(old_game / "www/save/file2.rmmzsave", "second slot");
        std::vector<SaveLocation> const both { in_game_location("MZ (save)", "save"), in_game_location("MZ (www/save)", "www/save") };
        auto const backup = take_backup({ vault, GAME_ID, { old_game, LocalEngine::RpgMakerMz, both }, BackupReason::Manual,
            std::nullopt, [] { return std::int64_t { 1000 }; } });
        ASSERT_TRUE(backup && *backup);
        // Four stored files: two from "save" and two from "www/save". The two "file1" copies lead
        // to the same place in the new layout.
        ASSERT_EQ((*backup)->files, 4u);

        RestoreJob job { vault, GAME_ID, (*backup)->id, game, { in_game_location("MZ", c.layout_now) } };
        job.engine = LocalEngine::RpgMakerMz;
        auto const result = restore_backup_files(job);

        ASSERT_TRUE(result) << result.error();
        auto const now = game / c.layout_now;
        // Three: the winning "file1", "global" and "file2". The other "file1" is named as a
        // failure and written nowhere.
        EXPECT_EQ(result->files, 3u);
        EXPECT_EQ(result->failed, std::vector<std::string> { (now / "file1.rmmzsave").string()
            + ": another saved file of this backup goes to the same place (from " + c.loser + ")" });
        EXPECT_EQ(read_file(now / "file1.rmmzsave"), std::string("from ") + c.layout_now);
        EXPECT_EQ(read_file(now / "global.rmmzsave"), "global");
        EXPECT_EQ(read_file(now / "file2.rmmzsave"), "second slot");
        EXPECT_FALSE(fs::exists(game / c.loser / "file1.rmmzsave"));
    }
}
