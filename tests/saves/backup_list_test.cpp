/*
 * Checks how one game's backups are found in the vault. vault_folder names the game's folder, and
 * list_backups and collect_backups read each subfolder's backup.json through a FolderReader, drop
 * what is unreadable or unsafe, and sort the rest. Results are compared by the ids the manifests
 * hold, not by folder names. A scripted FolderReader shows that entries the system fails to return
 * are skipped and that a listing which keeps failing ends.
 */
#include "core/saves/backup_json.hpp"
#include "core/saves/backup_list.hpp"

#include "saves_testing.hpp"

#include <gtest/gtest.h>

using namespace veskaro;
using veskaro::testing::TempFolder;
using veskaro::testing::write_file;

namespace {

// A minimal valid Backup; only id and created vary, so ordering rests on those, and on sequence
// where a test sets one.
Backup backup_with(std::string id, std::int64_t created)
{
    Backup backup;
    backup.id = std::move(id);
    backup.created = created;
    backup.reason = BackupReason::AfterPlaying;
    backup.fingerprint = "0000000000000000";
    return backup;
}

// value() throws if manifest_text answers an error, which ends the test.
void store(std::filesystem::path const& game_folder, std::string const& folder, Backup const& backup)
{
    write_file(game_folder / folder / "backup.json", manifest_text(backup).value());
}

std::vector<std::string> ids(std::vector<Backup> const& backups)
{
    std::vector<std::string> out;
    for (auto const& backup : backups)
        out.push_back(backup.id);
    return out;
}

}

TEST(BackupList, VaultFolderIsTheIdInDecimal)
{
    EXPECT_EQ(vault_folder("/data/vault", 12345), std::filesystem::path("/data/vault/12345"));
    EXPECT_EQ(vault_folder("/data/vault", -7), std::filesystem::path("/data/vault/-7"));
}

// Backups are ordered by created, newest first, then by id compared byte by byte in descending
// order. So 100-manual-9 precedes 100-manual-2, which precedes 100-manual-10 ('9' > '2' > '1');
// digits are not read as numbers.
TEST(BackupList, NewestFirstThenIdsByteByByte)
{
    TempFolder temp;
    auto const game = vault_folder(temp.path(), 42);
    store(game, "a", backup_with("100-manual", 100));
    store(game, "b", backup_with("100-played", 100));
    store(game, "c", backup_with("200-played", 200));
    store(game, "d", backup_with("100-manual-2", 100));
    store(game, "e", backup_with("100-manual-10", 100));
    store(game, "f", backup_with("100-manual-9", 100));
    store(game, "g", backup_with("negative", -1));
    // Listed under the id it holds, not its folder's name.
    store(game, "h", backup_with("0-renamed", 0));

    EXPECT_EQ(ids(list_backups(temp.path(), 42)),
        (std::vector<std::string> { "200-played", "100-played", "100-manual-9", "100-manual-2", "100-manual-10",
            "100-manual", "0-renamed", "negative" }));
}

// Backups with a sequence come first, highest first, whatever their created times: ahead-2 (50100)
// follows right-3 (200). Backups without a sequence follow, ordered by created.
TEST(BackupList, TheOrderTakenComesBeforeTheClock)
{
    TempFolder temp;
    auto const game = vault_folder(temp.path(), 42);
    auto const taken = [](std::string id, std::int64_t created, std::optional<std::uint64_t> sequence) {
        auto backup = backup_with(std::move(id), created);
        backup.sequence = sequence;
        return backup;
    };
    // Two backups dated while the clock was hours ahead, then two after it was set right, beside
    // two from an older vault that kept no order.
    store(game, "a", taken("old-early", 100, std::nullopt));
    store(game, "b", taken("old-ahead", 90000, std::nullopt));
    store(game, "c", taken("ahead-1", 50000, 1));
    store(game, "d", taken("ahead-2", 50100, 2));
    store(game, "e", taken("right-3", 200, 3));
    store(game, "f", taken("right-4", 300, 4));
    // Two taken at once share a number; the clock decides between them.
    store(game, "g", taken("same-later", 400, 4));

    EXPECT_EQ(ids(list_backups(temp.path(), 42)),
        (std::vector<std::string> { "same-later", "right-4", "right-3", "ahead-2", "ahead-1", "old-ahead", "old-early" }));
}

// Only 1-played remains. Left out are empty, truncated or prefixed manifests, a subfolder with no
// manifest or a folder in its place, a plain file, and ids that are empty, a dot entry or contain
// a slash.
TEST(BackupList, DamagedAndStrayEntriesAreLeftOut)
{
    TempFolder temp;
    auto const game = vault_folder(temp.path(), 7);
    store(game, "good", backup_with("1-played", 1));
    auto const good = manifest_text(backup_with("2-played", 2)).value();
    write_file(game / "empty" / "backup.json", "");
    write_file(game / "truncated" / "backup.json", good.substr(0, good.size() / 2));
    write_file(game / "bom" / "backup.json", "\xEF\xBB\xBF" + good);
    std::filesystem::create_directories(game / "no-manifest");
    std::filesystem::create_directories(game / "manifest-is-folder" / "backup.json");
    write_file(game / "stray-file", good);
    // Ids that would lead pruning or a restore outside the backup's own folder.
    std::string const bad_ids[] = { "", ".", "..", "../other", "a/b", "a\\b" };
    for (size_t i = 0; i < std::size(bad_ids); ++i)
        store(game, "bad-id-" + std::to_string(i), backup_with(bad_ids[i], 5));

    EXPECT_EQ(ids(list_backups(temp.path(), 7)), std::vector<std::string> { "1-played" });
}

TEST(BackupList, NoVaultFolderOrAFileInItsPlaceListsNothing)
{
    TempFolder temp;
    EXPECT_TRUE(list_backups(temp.path(), 1).empty());
    write_file(vault_folder(temp.path(), 2), "not a folder");
    EXPECT_TRUE(list_backups(temp.path(), 2).empty());
}

// Each call answers the next entry with a valid manifest, passing over bad, and answers nothing
// once the folder is exhausted. The sort is there because folder order is not fixed.
TEST(BackupList, ReadBackupEntryStopsAtEachValidManifest)
{
    TempFolder temp;
    store(temp.path(), "one", backup_with("one", 1));
    write_file(temp.path() / "bad" / "backup.json", "{");
    store(temp.path(), "two", backup_with("two", 2));

    auto entries = FolderReader::open(temp.path()).value();
    std::vector<std::string> found;
    while (auto backup = read_backup_entry(entries))
        found.push_back(backup->id);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string> { "one", "two" }));
    EXPECT_FALSE(read_backup_entry(entries).has_value());
}

// Each step is a name, an error or nullopt for the end. Errors are skipped and reading goes on,
// "." gives no backup, and every step is used up, so at ends equal to steps.size().
TEST(BackupList, AnEntryTheSystemFailsToGiveIsPassedOver)
{
    TempFolder temp;
    store(temp.path(), "before", backup_with("before", 1));
    store(temp.path(), "after", backup_with("after", 2));
    store(temp.path(), "last", backup_with("last", 3));

    // The listing as readdir gives it on a folder with one damaged entry between good ones.
    std::vector<FolderReader::Step> steps {
        std::string("."), std::string("before"), std::unexpected(std::make_error_code(std::errc::io_error)),
        std::string("after"), std::unexpected(std::make_error_code(std::errc::value_too_large)),
        std::unexpected(std::make_error_code(std::errc::value_too_large)), std::string("last"), std::nullopt,
    };
    std::size_t at = 0;
    // steps.at throws past the end, so the reader must stop at nullopt.
    FolderReader entries(temp.path(), [&] { return steps.at(at++); });
    EXPECT_EQ(ids(collect_backups(entries)), (std::vector<std::string> { "last", "after", "before" }));
    EXPECT_EQ(at, steps.size());
}

// After one name every step fails, and the reader stops after max_failures_in_a_row failures in a
// row. That makes 1 plus that many calls.
TEST(BackupList, AListingThatKeepsFailingEnds)
{
    TempFolder temp;
    store(temp.path(), "one", backup_with("one", 1));
    std::size_t calls = 0;
    FolderReader entries(temp.path(), [&]() -> FolderReader::Step {
        if (calls++ == 0)
            return std::string("one");
        return std::unexpected(std::make_error_code(std::errc::io_error));
    });
    EXPECT_EQ(ids(collect_backups(entries)), std::vector<std::string> { "one" });
    EXPECT_EQ(calls, 1 + FolderReader::max_failures_in_a_row);
    EXPECT_FALSE(entries.next().has_value());
}

// The text takes the form "context: system description (os error N)", where N is the numeric code.
TEST(ErrorWithCause, SystemErrorsCarryTheirCode)
{
    EXPECT_EQ(error_with_cause("couldn't create the backup folder", std::error_code(ENOENT, std::system_category())),
        "couldn't create the backup folder: No such file or directory (os error 2)");
    EXPECT_EQ(error_with_cause("couldn't copy", std::make_error_code(std::errc::permission_denied)),
        "couldn't copy: Permission denied (os error 13)");
}
