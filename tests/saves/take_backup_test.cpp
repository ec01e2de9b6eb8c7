/*
 * Tests take_backup and the planning helpers around it. A backup copies each save location into a
 * numbered folder under the game's vault folder. The backup folder is named after the job's time
 * and reason, and its manifest is written last. The TakeBackup fixture gives a game three
 * locations: one missing, one inside the game and one under a system folder. job() builds a
 * BackupJob with a fixed clock, and take() unwraps the result. The tests cover unique names, the
 * fingerprint that lets an after-playing backup be skipped when nothing changed, and pruning to
 * ten after-playing backups. They also cover failures, stops and a full disk that leave nothing
 * behind, registry export through reg, and the removal of unfinished backup folders.
 */
#include "core/saves/backup_json.hpp"
#include "core/saves/backup_list.hpp"
#include "core/saves/backup_plan.hpp"
#include "core/saves/take_backup.hpp"
#include "core/saves/unfinished_backups.hpp"

#include "saves_testing.hpp"
#include "support/child_process.hpp"
#include "support/file_times.hpp"
#include "support/small_disk.hpp"
#include "support/unprivileged.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <unistd.h>

using namespace veskaro;
using veskaro::testing::FakeReg;
using veskaro::testing::read_file;
using veskaro::testing::TempFolder;
using veskaro::testing::write_file;

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t GAME_ID = 77;
// This is the text of a fingerprint with nothing added, as FingerprintStreamIsLittleEndianFnv1a
// shows. It equals the FNV-1a starting value used there.
constexpr char const* EMPTY_FINGERPRINT = "cbf29ce484222325";

// A game with one location of each folder kind: saves in its own folder, saves under a system
// folder (with a sub-folder), and a location whose folder does not exist.
class TakeBackup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 3 + 4 bytes in the game folder and 1 byte under AppData give the 3 files and 8 bytes
        // that a full backup reports.
        write_file(game_dir() / "game/saves/1-1-LT1.save", "one");
        write_file(game_dir() / "game/saves/2-1-LT1.save", "two!");
        write_file(system_dir() / "profile/persistent", "p");
    }

    fs::path game_dir() const { return temp.path() / "Game"; }
    fs::path system_dir() const { return temp.path() / "AppData/Game"; }
    fs::path vault() const { return temp.path() / "vault"; }

    // now is captured by value, so every backup from one job gets the same time, and its id starts
    // with that time. locations is read here, so a test may replace it before calling.
    BackupJob job(BackupReason reason, std::int64_t now = 1000)
    {
        return {
            .vault = vault(),
            .game_id = GAME_ID,
            .context = {
                .game_dir = game_dir(),
                .engine = LocalEngine::Unknown,
                .locations = locations,
            },
            .reason = reason,
            .version = "0.5",
            .now = [now] { return now; },
        };
    }

    // The outer expected carries a failure text, and the inner optional is empty when nothing was
    // taken. Both come back as nullopt, so EXPECT_FALSE(take(...)) means a skipped backup, while
    // the EXPECT inside flags a real failure.
    std::optional<Backup> take(BackupReason reason, std::int64_t now = 1000)
    {
        auto taken = take_backup(job(reason, now));
        EXPECT_TRUE(taken.has_value()) << taken.error();
        return taken ? *taken : std::nullopt;
    }

    TempFolder temp;
    // This member is declared after temp, so it is built after it and can use temp.path(). Its
    // order numbers the backup's folders 0, 1 and 2.
    std::vector<SaveLocation> locations {
        in_game_location("missing", "nowhere"),
        in_game_location("Saves, in the game's folder", "game/saves"),
        system_location("Saves, under AppData", temp.path() / "AppData/Game"),
    };
};

}

TEST_F(TakeBackup, CopiesEachLocationIntoItsNumberedFolderAndWritesTheManifestLast)
{
    auto const backup = take(BackupReason::Manual);
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->id, "1000-manual");
    EXPECT_EQ(backup->created, 1000);
    EXPECT_EQ(backup->version, "0.5");
    EXPECT_EQ(backup->files, 3u);
    EXPECT_EQ(backup->bytes, 8u);
    EXPECT_EQ(backup->skipped, 0u);
    // Each Source holds the label, the place, the folder name, the file count and the byte count.
    // Its 7 bytes here are "one" plus "two!".
    ASSERT_EQ(backup->sources.size(), 2u);
    // The missing location still uses up number 0.
    EXPECT_EQ(backup->sources[0], (Source { "Saves, in the game's folder", place::InGame { "game/saves" }, "1", 2, 7 }));
    EXPECT_EQ(backup->sources[1], (Source { "Saves, under AppData", place::System { system_dir() }, "2", 1, 1 }));
    EXPECT_EQ(backup->fingerprint.size(), 16u);

    auto const folder = vault_folder(vault(), GAME_ID) / "1000-manual";
    EXPECT_EQ(read_file(folder / "1/1-1-LT1.save"), "one");
    EXPECT_EQ(read_file(folder / "1/2-1-LT1.save"), "two!");
    EXPECT_EQ(read_file(folder / "2/profile/persistent"), "p");
    EXPECT_FALSE(fs::exists(folder / "0"));
    // The manifest on disk is the same text that manifest_text gives for the returned Backup.
    EXPECT_EQ(read_file(folder / "backup.json"), manifest_text(*backup).value());
    EXPECT_EQ(list_backups(vault(), GAME_ID), std::vector<Backup> { *backup });
    // Only the manifest and the sources: no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
}

TEST_F(TakeBackup, EveryCopyKeepsItsSavesTimes)
{
    using namespace std::chrono_literals;
    using veskaro::testing::set_file_times;
    // Each source file gets different times, so a mix-up between copies would show. set_file_times
    // returns the times to compare against.
    std::map<std::string, veskaro::testing::FileTimes> const times {
        { "1/1-1-LT1.save", set_file_times(game_dir() / "game/saves/1-1-LT1.save", veskaro::testing::saved_ago(24h)) },
        { "1/2-1-LT1.save", set_file_times(game_dir() / "game/saves/2-1-LT1.save", veskaro::testing::saved_ago(96h)) },
        { "2/profile/persistent", set_file_times(system_dir() / "profile/persistent", veskaro::testing::saved_ago(48h)) },
    };

    auto const backup = take(BackupReason::Manual);

    ASSERT_TRUE(backup);
    auto const folder = vault_folder(vault(), GAME_ID) / backup->id;
    for (auto const& [stored, kept] : times)
        EXPECT_EQ(veskaro::testing::file_times(folder / stored), kept) << stored;
}

TEST_F(TakeBackup, NothingToBackUpCreatesNothing)
{
    // An empty folder and a missing one leave nothing to copy.
    locations = { in_game_location("empty", "game/empty"), in_game_location("missing", "nowhere") };
    fs::create_directories(game_dir() / "game/empty");
    for (auto const reason : { BackupReason::Manual, BackupReason::AfterPlaying }) {
        auto const taken = take_backup(job(reason));
        ASSERT_TRUE(taken.has_value());
        // The call succeeds with an empty optional: there is no backup, and not even the vault
        // folder is created.
        EXPECT_FALSE(taken->has_value());
    }
    EXPECT_FALSE(fs::exists(vault()));
}

TEST_F(TakeBackup, AfterPlayingSkipsUnchangedSavesWhateverTheNewestBackupsReason)
{
    // Manual at 100; after playing at 200, skipped. Manual again at 300, taken. A new save file
    // changes the fingerprint, so 400 is taken. 500 matches 400 and is skipped.
    auto const manual = take(BackupReason::Manual, 100);
    ASSERT_TRUE(manual);
    EXPECT_FALSE(take(BackupReason::AfterPlaying, 200)) << "the newest backup, a manual one, has the same fingerprint";
    // By hand the unchanged saves are taken again.
    EXPECT_TRUE(take(BackupReason::Manual, 300));

    write_file(game_dir() / "game/saves/3-1-LT1.save", "three");
    auto const played = take(BackupReason::AfterPlaying, 400);
    ASSERT_TRUE(played);
    EXPECT_NE(played->fingerprint, manual->fingerprint);
    EXPECT_FALSE(take(BackupReason::AfterPlaying, 500));
}

TEST_F(TakeBackup, BackupsInOneSecondTakeTheNextFreeName)
{
    std::vector<std::string> ids;
    // For the same second and reason, the first name is bare and later ones get -2 and -3.
    for (int i = 0; i < 3; ++i)
        ids.push_back(take(BackupReason::BeforeRestore, 1234)->id);
    EXPECT_EQ(ids, (std::vector<std::string> { "1234-before-restore", "1234-before-restore-2", "1234-before-restore-3" }));
    // Any entry holds a name, even a file.
    write_file(vault_folder(vault(), GAME_ID) / "1234-before-update", "");
    EXPECT_EQ(take(BackupReason::BeforeUpdate, 1234)->id, "1234-before-update-2");
}

TEST(BackupPlan, FolderWords)
{
    // The reason words are played, manual, before-restore and before-update. The counter is added
    // only from 2 on, and a negative time keeps its minus sign.
    EXPECT_EQ(backup_folder_name(5, BackupReason::AfterPlaying, 1), "5-played");
    EXPECT_EQ(backup_folder_name(5, BackupReason::Manual, 2), "5-manual-2");
    EXPECT_EQ(backup_folder_name(-5, BackupReason::BeforeRestore, 1), "-5-before-restore");
    EXPECT_EQ(backup_folder_name(5, BackupReason::BeforeUpdate, 10), "5-before-update-10");
}

TEST(BackupPlan, SizeLimits)
{
    struct Case {
        std::uint64_t copied;
        std::uint64_t size;
        SizeVerdict verdict;
    };
    // The file limit lets 268,435,456 bytes through and refuses one more byte. The total limit is
    // 2,147,483,648. 2,000,000,000 + 200,000,000 goes over the total, while + 100,000,000 does
    // not. A file over both limits is reported as over the file limit. A zero-byte file fits even
    // when the total is already reached.
    Case const cases[] = {
        { 0, 268'435'456, SizeVerdict::Copy },
        { 0, 268'435'457, SizeVerdict::OverFileLimit },
        { 2'000'000'000, 268'435'457, SizeVerdict::OverFileLimit },
        { 2'000'000'000, 200'000'000, SizeVerdict::OverTotalLimit },
        { 2'000'000'000, 100'000'000, SizeVerdict::Copy },
        { 2'147'483'648 - 10, 10, SizeVerdict::Copy },
        { 2'147'483'648 - 10, 11, SizeVerdict::OverTotalLimit },
        { 2'147'483'648, 0, SizeVerdict::Copy },
    };
    for (auto const& c : cases)
        EXPECT_EQ(size_verdict(c.copied, c.size), c.verdict) << c.copied << " + " << c.size;
}

TEST(BackupPlan, FingerprintStreamIsLittleEndianFnv1a)
{
    EXPECT_EQ(SaveFingerprint().text(), EMPTY_FINGERPRINT);

    // The stream of one file, spelt out byte by byte.
    std::vector<unsigned char> stream { 2, 0, 0, 0, 0, 0, 0, 0, 'a', '/', 'b', 0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0 };
    // The stream holds the first argument as 8 little-endian bytes, then the path bytes with no
    // length or terminator, then the size as 8 bytes. It ends with the modification time as 16
    // bytes, low byte first: 0x10 at byte 0 and 0x01 at byte 8 give (1 << 64) | 0x10.
    for (int i = 0; i < 16; ++i)
        stream.push_back(i == 0 ? 0x10 : i == 8 ? 0x01 : 0);
    std::uint64_t expected = 0xcbf29ce484222325;
    // Each step XORs in one byte, then multiplies by the 64-bit FNV prime, wrapping modulo 2^64.
    for (auto const byte : stream) {
        expected ^= byte;
        expected *= 0x100000001b3;
    }
    SaveFingerprint fingerprint;
    Uint128 const time = (static_cast<Uint128>(1) << 64) | 0x10;
    fingerprint.add_file(2, "a/b", { .size = 0x01020304, .modified_ns = time });
    EXPECT_EQ(fingerprint.value(), expected);
}

TEST_F(TakeBackup, AfterPlayingSeesASaveFilesNewTime)
{
    auto const manual = take(BackupReason::Manual, 100);
    ASSERT_TRUE(manual);
    // Only the modification time moves, an hour ahead. The size and content stay the same, yet the
    // fingerprint changes.
    fs::last_write_time(game_dir() / "game/saves/1-1-LT1.save", fs::file_time_type::clock::now() + std::chrono::hours(1));
    auto const played = take(BackupReason::AfterPlaying, 200);
    ASSERT_TRUE(played);
    EXPECT_NE(played->fingerprint, manual->fingerprint);
}

TEST(BackupPlan, PruningKeepsTheTenNewestAfterPlayingBackups)
{
    std::vector<Backup> newest_first;
    // The list has thirteen entries, newest first: 12-played down to 1-played, with 6-manual right
    // after 6-played. The ten newest after-playing backups, 12 down to 3, are kept, so 2 and 1 are
    // pruned. The manual one is never counted.
    for (int i = 12; i >= 1; --i) {
        newest_first.push_back({ .id = std::to_string(i) + "-played", .created = i, .reason = BackupReason::AfterPlaying });
        if (i == 6)
            newest_first.push_back({ .id = "6-manual", .created = 6, .reason = BackupReason::Manual });
    }
    EXPECT_EQ(backups_to_prune(newest_first), (std::vector<std::string> { "2-played", "1-played" }));

    // An entry whose id is ".." is left out of the result.
    newest_first.back().id = "..";
    EXPECT_EQ(backups_to_prune(newest_first), (std::vector<std::string> { "2-played" }));

    // The backup just taken stays wherever it is listed, and counts among the ten.
    newest_first.back().id = "1-played";
    // When 1-played has just been taken it keeps a place, so only 12 down to 4 stay with it, and 3
    // and 2 go. A manual backup that has just been taken changes nothing.
    EXPECT_EQ(backups_to_prune(newest_first, "1-played"), (std::vector<std::string> { "3-played", "2-played" }));
    EXPECT_EQ(backups_to_prune(newest_first, "6-manual"), (std::vector<std::string> { "2-played", "1-played" }));

    // The backup a restore is about to read is never offered, and past the ten it counts for none.
    EXPECT_EQ(backups_to_prune(newest_first, {}, "1-played"), (std::vector<std::string> { "2-played" }));
    EXPECT_EQ(backups_to_prune(newest_first, {}, "12-played"), (std::vector<std::string> { "2-played", "1-played" }));
}

TEST_F(TakeBackup, AfterTheClockWasAheadTheBackupJustTakenIsNeverPruned)
{
    auto const game_vault = vault_folder(vault(), GAME_ID);
    std::size_t sessions = 0;
    auto const play = [&](std::int64_t now) {
        // Each session writes a longer save, so every after-playing backup sees a new fingerprint
        // and is taken.
        write_file(game_dir() / "game/saves/1-1-LT1.save", std::string(++sessions, 's'));
        auto const taken = take(BackupReason::AfterPlaying, now);
        EXPECT_TRUE(taken);
        return taken ? taken->id : std::string();
    };
    // An older vault's backups kept no order; these two were dated while the clock was ahead.
    auto old_manifest = [&](std::string const& id, std::int64_t created) {
        // These manifests carry a fingerprint of zeros, which the sessions below do not produce,
        // so they never cause a skip.
        Backup backup { .id = id, .created = created, .reason = BackupReason::AfterPlaying, .fingerprint = "0000000000000000" };
        write_file(game_vault / id / "backup.json", manifest_text(backup).value());
    };
    old_manifest("90000-played", 90000);
    old_manifest("90001-played", 90001);
    // Ten sessions more with the clock hours ahead, then it is set right.
    std::vector<std::string> ahead;
    for (std::int64_t i = 0; i < 10; ++i)
        ahead.push_back(play(50000 + i));
    // After ten sessions there are twelve after-playing backups. The two written by hand, though
    // they carry the latest dates, are the two removed.
    ASSERT_FALSE(fs::exists(game_vault / "90000-played"));
    ASSERT_FALSE(fs::exists(game_vault / "90001-played"));

    std::vector<std::string> right;
    for (std::int64_t i = 0; i < 3; ++i) {
        // Now the clock is set back. Each new backup, dated earlier than all the others, must
        // still be listed first and hold the current save.
        right.push_back(play(1000 + i));
        ASSERT_TRUE(fs::exists(game_vault / right.back() / "backup.json")) << right.back();
        auto const listed = list_backups(vault(), GAME_ID);
        ASSERT_FALSE(listed.empty());
        EXPECT_EQ(listed.front().id, right.back());
        EXPECT_EQ(read_file(game_vault / right.back() / "1/1-1-LT1.save"), read_file(game_dir() / "game/saves/1-1-LT1.save"));
    }

    // The listing follows the order in which backups were taken: the three newest, then the last
    // seven sessions taken while the clock was ahead. The first three of those were pruned.
    std::vector<std::string> const kept { right[2], right[1], right[0], ahead[9], ahead[8], ahead[7], ahead[6], ahead[5], ahead[4], ahead[3] };
    std::vector<std::string> listed;
    for (auto const& backup : list_backups(vault(), GAME_ID))
        listed.push_back(backup.id);
    EXPECT_EQ(listed, kept);
    // After playing with unchanged saves, the newest backup taken is the one compared.
    EXPECT_FALSE(take(BackupReason::AfterPlaying, 1100));
}

TEST_F(TakeBackup, AnEleventhAfterPlayingBackupRemovesTheOldestOneOnly)
{
    for (int i = 1; i <= 10; ++i) {
        write_file(game_dir() / "game/saves/1-1-LT1.save", std::string(static_cast<std::size_t>(i), 'x'));
        // Each session grows the save by one byte, so none is skipped as unchanged.
        ASSERT_TRUE(take(BackupReason::AfterPlaying, i));
    }
    // A manual backup still leaves ten after-playing ones, so pruning keeps 1-played.
    ASSERT_TRUE(take(BackupReason::Manual, 11));
    auto const game_vault = vault_folder(vault(), GAME_ID);
    EXPECT_TRUE(fs::exists(game_vault / "1-played"));

    write_file(game_dir() / "game/saves/1-1-LT1.save", "changed again");
    ASSERT_TRUE(take(BackupReason::AfterPlaying, 12));
    EXPECT_FALSE(fs::exists(game_vault / "1-played"));
    EXPECT_TRUE(fs::exists(game_vault / "2-played"));
    EXPECT_TRUE(fs::exists(game_vault / "11-manual"));
    // This counts ten after-playing backups plus 11-manual.
    EXPECT_EQ(list_backups(vault(), GAME_ID).size(), 11u);

    // Pruning runs after a backup of any reason; nothing more to remove here.
    ASSERT_TRUE(take(BackupReason::BeforeUpdate, 13));
    EXPECT_EQ(list_backups(vault(), GAME_ID).size(), 12u);
}

TEST_F(TakeBackup, AFailedCopyLeavesNoFolder)
{
    // A user without privileges is needed, because the empty permissions below do not stop a
    // privileged user from reading the file.
    if (auto const missing = veskaro::testing::no_unprivileged_user())
        GTEST_SKIP() << *missing;
    auto const locked = game_dir() / "game/saves/2-1-LT1.save";
    fs::permissions(locked, fs::perms::none);
    veskaro::testing::hand_over(temp.path());
    auto const failure = veskaro::testing::run_unprivileged([&] {
        auto const taken = take_backup(job(BackupReason::Manual));
        return taken ? std::string("taken") : taken.error();
    });
    ASSERT_TRUE(failure) << failure.error();
    // The error names the source path and gives the system's text with its errno. The game's vault
    // folder exists but holds nothing.
    EXPECT_TRUE(failure->starts_with("couldn't copy " + locked.string() + ": Permission denied (os error 13)")) << *failure;
    EXPECT_TRUE(fs::is_empty(vault_folder(vault(), GAME_ID)));
}

// The program's end stops a backup before its next file, and inside a large one at its next chunk,
// rather than wait for gigabytes to be read; the half-made backup goes with it.
TEST_F(TakeBackup, TheProgramsEndStopsItBeforeAFileAndInsideALargeOneAndRemovesItsFolder)
{
    // The size is five bytes short of three chunks, so the copy's size on disk goes chunk, two
    // chunks, then three chunks minus 5.
    std::size_t const large_size = 3 * STOPPABLE_COPY_CHUNK - 5;
    write_file(game_dir() / "game/saves/3-1-LT1.save", std::string(large_size, 'b'));
    // How much of the large save has been copied, as the copy on disk shows; none before it began.
    auto const copied_so_far = [&]() -> std::optional<std::uintmax_t> {
        std::error_code error;
        for (auto const& entry : fs::directory_iterator(vault_folder(vault(), GAME_ID), error)) {
            if (auto const size = fs::file_size(entry.path() / "1/3-1-LT1.save", error); !error)
                return size;
        }
        return std::nullopt;
    };
    struct Case {
        char const* when;
        std::function<bool()> stop_when; // asked as the backup asks its stop
        std::optional<std::uintmax_t> copied_at_stop;
    };
    // Stopping at the first ask finds no copy of the large save yet. Stopping once the copy has
    // any bytes finds exactly one chunk on disk, so the stop is asked between chunks and not only
    // between files.
    Case const cases[] = {
        { "at once", [] { return true; }, std::nullopt },
        { "while the large save is copied", [&] { return copied_so_far().value_or(0) > 0; }, STOPPABLE_COPY_CHUNK },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.when);
        std::optional<std::uintmax_t> copied_at_stop;
        int asked = 0;
        auto stopping = job(BackupReason::Manual);
        // The copy's size is recorded at every ask, so the last record is the one from the moment
        // the stop returned true.
        stopping.stopped = [&] {
            ++asked;
            copied_at_stop = copied_so_far();
            return c.stop_when();
        };

        auto const taken = take_backup(stopping);

        ASSERT_FALSE(taken);
        EXPECT_EQ(taken.error(), BACKUP_STOPPED_TEXT);
        EXPECT_EQ(copied_at_stop, c.copied_at_stop);
        // The half-made backup folder is gone, and the source save is untouched.
        EXPECT_TRUE(fs::is_empty(vault_folder(vault(), GAME_ID)));
        EXPECT_EQ(fs::file_size(game_dir() / "game/saves/3-1-LT1.save"), large_size);
        EXPECT_GT(asked, 0);
    }
    // A stop that never comes changes nothing: the large save is copied whole.
    auto whole = job(BackupReason::Manual);
    whole.stopped = [] { return false; };
    auto const taken = take_backup(whole);
    ASSERT_TRUE(taken && *taken) << (taken ? "nothing taken" : taken.error());
    // The count is the three files from SetUp plus the large save.
    EXPECT_EQ((*taken)->files, 4u);
    EXPECT_EQ(fs::file_size(vault_folder(vault(), GAME_ID) / (*taken)->id / "1/3-1-LT1.save"), large_size);
}

// A backup that runs the disk full gives its space back at once: the next write elsewhere on the
// disk (the library's, say) does not fail for a backup that is of no use.
TEST_F(TakeBackup, AFailureOnAFullDiskRemovesItsCopiesSoLaterWritesFit)
{
    // Four saves of 700,000 bytes, 2,800,000 in all, cannot fit on the 2m disk mounted below, so
    // one copy must fail for lack of space.
    for (int i = 0; i < 4; ++i)
        write_file(game_dir() / ("game/saves/big-" + std::to_string(i) + ".save"), std::string(700'000, 'x'));
    fs::create_directories(vault());
    auto const seen = veskaro::testing::run_in_child([&]() -> std::expected<std::string, std::string> {
        if (auto mounted = veskaro::testing::mount_small_disk(vault(), "2m"); !mounted)
            return std::unexpected(mounted.error());
        auto const taken = take_backup(job(BackupReason::Manual));
        std::string report = taken ? "taken" : taken.error();
        report += "\nleft:";
        for (auto const& entry : fs::directory_iterator(vault_folder(vault(), GAME_ID)))
            report += " " + entry.path().filename().string();
        // These 1,500,000 bytes fit only if the partial copies were removed after the failure.
        std::ofstream next(vault() / "library.sqlite3", std::ios::binary);
        next << std::string(1'500'000, 'l');
        next.close();
        report += next ? "\nthe next write fits" : "\nthe next write failed";
        return report;
    });
    if (!seen && seen.error().starts_with("no small disk"))
        GTEST_SKIP() << seen.error();
    ASSERT_TRUE(seen) << seen.error();
    auto const lines = *seen;
    EXPECT_TRUE(lines.starts_with("couldn't copy " + (game_dir() / "game/saves/big-").string())) << lines;
    // "left:" with nothing after it means the game's vault folder was emptied.
    EXPECT_TRUE(lines.ends_with(": No space left on device (os error 28)\nleft:\nthe next write fits")) << lines;
}

TEST_F(TakeBackup, RegistryLocationsAreExportedWithReg)
{
    FakeReg reg(temp.path() / "bin", "#!/bin/sh\n[ \"$1\" = export ] && [ \"$4\" = /y ] || exit 2\nprintf '%s' \"$2\" > \"$3\"\necho noise\necho noise >&2\n");
    locations = { SaveLocation { .place = place::Registry { "HKCU\\Software\\Maker\\Game" }, .label = "Unity, registry" } };

    auto const backup = take(BackupReason::Manual);
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->files, 1u);
    // The exported file counts as a file but adds no bytes, and the fingerprint stays the empty
    // one.
    EXPECT_EQ(backup->bytes, 0u);
    EXPECT_EQ(backup->fingerprint, EMPTY_FINGERPRINT);
    ASSERT_EQ(backup->sources.size(), 1u);
    // The registry location is the only one, so it takes folder "0" and its settings.reg.
    EXPECT_EQ(backup->sources[0], (Source { "Unity, registry", place::Registry { "HKCU\\Software\\Maker\\Game" }, "0", 1, 0 }));
    EXPECT_EQ(read_file(vault_folder(vault(), GAME_ID) / "1000-manual/0/settings.reg"), "HKCU\\Software\\Maker\\Game");

    // The registry never enters the fingerprint, so after playing nothing new is taken.
    EXPECT_FALSE(take(BackupReason::AfterPlaying, 2000));
}

TEST_F(TakeBackup, ARegistryKeyRegRefusesIsLeftOut)
{
    // reg exits with 1, so the key is left out, yet the backup is still taken.
    FakeReg reg(temp.path() / "bin", "#!/bin/sh\nexit 1\n");
    locations = { SaveLocation { .place = place::Registry { "HKCU\\Software\\Gone" }, .label = "registry" } };

    auto const backup = take(BackupReason::Manual);
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->files, 0u);
    EXPECT_TRUE(backup->sources.empty());
    auto const folder = vault_folder(vault(), GAME_ID) / "1000-manual";
    // The location's numbered folder is still created and left empty, while sources stays empty.
    EXPECT_TRUE(fs::is_directory(folder / "0"));
    EXPECT_TRUE(fs::is_empty(folder / "0"));
}

// What a backup cut short leaves (a folder of ours without a manifest) goes at the next backup
// of that game and at start; nothing else does.
TEST_F(TakeBackup, UnfinishedBackupFoldersAreRemovedAtTheNextBackupAndAtStart)
{
    auto const game_vault = vault_folder(vault(), GAME_ID);
    auto const other_vault = vault_folder(vault(), GAME_ID + 1);
    auto const outside = temp.path() / "outside";
    // 902-manual is a complete backup and must stay.
    ASSERT_TRUE(take(BackupReason::Manual, 902));
    // Only this folder and the next are among ours and lack a manifest.
    write_file(game_vault / "900-before-update/1/1-1-LT1.save", "half");
    write_file(game_vault / "901-played-2/0/x", "half");
    // Any backup.json counts as a manifest, even one that does not parse.
    write_file(game_vault / "903-manual/backup.json", "damaged, but a manifest");
    write_file(game_vault / "notes/readme", "not ours");
    write_file(game_vault / "904-manual-x/a", "not one of our names");
    write_file(game_vault / "905-manual", "a file");
    write_file(outside / "keep", "outside the vault");
    // A symlink that bears one of our names must be left alone, and nothing is removed through it.
    fs::create_directory_symlink(outside, game_vault / "906-manual");
    write_file(other_vault / "900-played/0/x", "another game's half backup");

    ASSERT_TRUE(take(BackupReason::Manual, 1000));
    struct Case { fs::path path; bool kept; };
    Case const cases[] = {
        { game_vault / "900-before-update", false },
        { game_vault / "901-played-2", false },
        { game_vault / "902-manual/backup.json", true },
        { game_vault / "1000-manual/backup.json", true },
        { game_vault / "903-manual/backup.json", true },
        { game_vault / "notes/readme", true },
        { game_vault / "904-manual-x/a", true },
        { game_vault / "905-manual", true },
        { game_vault / "906-manual", true },
        { outside / "keep", true },
        { other_vault / "900-played/0/x", true },
    };
    // symlink_status checks the entry itself, so the symlink counts as present whatever its target
    // holds.
    for (auto const& c : cases)
        EXPECT_EQ(fs::exists(fs::symlink_status(c.path)), c.kept) << c.path;

    // The start-up sweep covers every game's vault and takes the other game's half backup too.
    // Only 902 and 1000 are listed afterwards; the damaged 903 is not among them.
    remove_all_unfinished_backups(vault());
    EXPECT_FALSE(fs::exists(other_vault / "900-played"));
    EXPECT_TRUE(fs::exists(outside / "keep"));
    EXPECT_EQ(list_backups(vault(), GAME_ID).size(), 2u);
}

// A backup still being written has no manifest yet: the removal passes it by until it ends.
TEST_F(TakeBackup, ABackupBeingWrittenIsNotTakenForAnUnfinishedOne)
{
    auto const folder = vault_folder(vault(), GAME_ID) / "950-manual";
    fs::create_directories(folder.parent_path());
    int error = -1;
    {
        // Holding the returned object marks the folder as being written. create reports a failure
        // through the error argument.
        auto writing = BackupInProgress::create(folder, error);
        ASSERT_TRUE(writing) << error;
        write_file(folder / "0/x", "being copied");
        remove_all_unfinished_backups(vault());
        EXPECT_TRUE(fs::exists(folder / "0/x"));
        int taken = 0;
        // A second claim on the same folder fails with EEXIST while the first one is held.
        EXPECT_FALSE(BackupInProgress::create(folder, taken));
        EXPECT_EQ(taken, EEXIST);
    }
    // Once the holder is out of scope, the folder still has no manifest, so it counts as
    // unfinished and is removed.
    remove_all_unfinished_backups(vault());
    EXPECT_FALSE(fs::exists(folder));
}

TEST(BackupPlan, OurBackupFolderNames)
{
    // Accepted names are digits, a dash and a reason word, optionally followed by a dash and a
    // counter. Those below are rejected for a missing or extra part, a wrong separator, a prefix
    // that is not a number, or a counter that is not a number.
    for (auto const* name : { "1000-played", "1000-manual", "1000-before-restore", "1000-before-update-2", "0-manual-17" })
        EXPECT_TRUE(is_backup_folder_name(name)) << name;
    for (auto const* name : { "manual", "-manual", "1000-", "1000-manual-", "1000-manual-x", "1000-manuals", "x1000-played",
             "1000-played-2-3", "1000_played", "backup.json" })
        EXPECT_FALSE(is_backup_folder_name(name)) << name;
}
