/*
 * Exercises carry_saves_from_vault, which copies in-game saves from a stored backup into a game
 * folder without saves. It answers the count copied and the backup's version, or nullopt when
 * nothing was carried. The CarrySaves fixture builds a game with one in-game and one system
 * location and fills a vault through add_backup. The tests fix which backup is chosen and that
 * nothing existing is replaced. They also require that writes stay inside the game folder and
 * follow no link, that file times are kept, and that a full disk or a kill leaves no partial save
 * under its name.
 */
#include "core/saves/backup_json.hpp"
#include "core/saves/backup_list.hpp"
#include "core/saves/carry.hpp"
#include "core/saves/save_files.hpp"

#include "saves_testing.hpp"
#include "support/file_times.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace veskaro;
using veskaro::testing::TempFolder;

namespace fs = std::filesystem;

namespace {

// Names the vault subfolder all these backups are written to and read from.
constexpr std::int64_t GAME_ID = 31;

// Reads a whole file as bytes; a missing file reads as an empty string.
std::string read(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One stored part of a hand-made backup: where it came from and its files (relative path, bytes).
struct StoredSource {
    // Where the files came from; only in-game places are candidates for carrying.
    Place place;
    // Subfolder of the backup folder holding this source's files.
    std::string stored_as;
    // Relative path to file content.
    std::map<std::string, std::string> files;
};

// A new game folder with one in-game save location ("game/saves", only ".save" files count as
// saves) and one system location, and a vault the tests fill with hand-made backups.
class CarrySaves : public ::testing::Test {
protected:
    fs::path game_dir() const { return temp.path() / "Game 2.0"; }
    fs::path vault() const { return temp.path() / "vault"; }
    fs::path saves() const { return game_dir() / "game/saves"; }

    // The filter counts a file as a save only if its extension is "save", which decides whether
    // the folder already holds saves. The in-game location is first, which the test that erases
    // begin() relies on.
    SaveContext context() const
    {
        auto saves = in_game_location("Game saves", "game/saves");
        saves.filter = SaveFilter { .prefix = "", .extension = "save" };
        return {
            .game_dir = game_dir(),
            .engine = LocalEngine::RenPy,
            .locations = { saves, system_location("Profile", temp.path() / "AppData/Game") },
        };
    }

    // Writes each source's files under the backup's folder, then a manifest listing the sources
    // with their file counts. bytes and fingerprint stay at their defaults.
    void add_backup(std::string const& id, std::int64_t created, std::optional<std::string> version, std::vector<StoredSource> const& sources)
    {
        Backup backup { .id = id, .created = created, .reason = BackupReason::AfterPlaying, .version = std::move(version) };
        auto const folder = vault_folder(vault(), GAME_ID) / id;
        for (auto const& source : sources) {
            for (auto const& [relative, bytes] : source.files)
                veskaro::testing::write_file(folder / source.stored_as / relative, bytes);
            backup.sources.push_back({ .label = "x", .place = source.place, .stored_as = source.stored_as, .files = source.files.size() });
        }
        veskaro::testing::write_file(folder / "backup.json", *manifest_text(backup));
    }

    std::optional<CarriedSaves> carry() const { return carry_saves_from_vault(context(), vault(), GAME_ID); }

    TempFolder temp;
};

// Only the newest backup's in-game source comes, subfolder included: 3 files, version 1.5. The
// older file and the system source are not used.
TEST_F(CarrySaves, CopiesTheNewestBackupsInGameSavesIntoAnEmptyFolder)
{
    veskaro::testing::make_folder(saves());
    add_backup("older", 100, "1.0", { { place::InGame { "game/saves" }, "0", { { "1-1.save", "old" } } } });
    add_backup("newer", 200, "1.5",
        { { place::InGame { "game/saves" }, "0", { { "1-1.save", "one" }, { "2-1.save", "two" }, { "sub/3-1.save", "three" } } },
            { place::System { temp.path() / "AppData/Game" }, "1", { { "persistent", "p" } } } });

    auto const carried = carry();

    ASSERT_TRUE(carried);
    EXPECT_EQ(*carried, (CarriedSaves { .files = 3, .from_version = "1.5" }));
    EXPECT_EQ(read(saves() / "1-1.save"), "one");
    EXPECT_EQ(read(saves() / "sub/3-1.save"), "three");
    // Saves outside the game's folder do not move with it.
    EXPECT_FALSE(fs::exists(temp.path() / "AppData/Game/persistent"));
}

// The times set on each stored copy must reappear on the carried file, including in a subfolder.
TEST_F(CarrySaves, EverySaveComesWithItsTimes)
{
    using namespace std::chrono_literals;
    using veskaro::testing::set_file_times;
    add_backup("newer", 200, "1.5", { { place::InGame { "game/saves" }, "0", { { "1-1.save", "one" }, { "sub/2-1.save", "two" } } } });
    auto const stored = vault_folder(vault(), GAME_ID) / "newer/0";
    std::map<std::string, veskaro::testing::FileTimes> const times {
        { "1-1.save", set_file_times(stored / "1-1.save", veskaro::testing::saved_ago(24h)) },
        { "sub/2-1.save", set_file_times(stored / "sub/2-1.save", veskaro::testing::saved_ago(96h)) },
    };

    ASSERT_TRUE(carry());

    for (auto const& [name, kept] : times)
        EXPECT_EQ(veskaro::testing::file_times(saves() / name), kept) << name;
}

// newer's in-game source is empty, so carry falls back to older; from_version is nullopt because
// older stored none.
TEST_F(CarrySaves, PassesOverANewestBackupWithoutInGameFiles)
{
    add_backup("older", 100, std::nullopt, { { place::InGame { "game/saves" }, "0", { { "1-1.save", "old" } } } });
    add_backup("newer", 200, "2.0",
        { { place::InGame { "game/saves" }, "0", {} }, { place::System { temp.path() / "AppData/Game" }, "1", { { "persistent", "p" } } } });

    auto const carried = carry();

    ASSERT_TRUE(carried);
    EXPECT_EQ(*carried, (CarriedSaves { .files = 1, .from_version = std::nullopt }));
    EXPECT_EQ(read(saves() / "1-1.save"), "old");
}

TEST_F(CarrySaves, ABackupNamedAloneIsCarriedOrNothingIs)
{
    // An older backup may hold saves the user has deleted since: when the backup named holds no
    // in-game files, nothing comes, however old or new the others are.
    add_backup("older", 100, "1.0", { { place::InGame { "game/saves" }, "0", { { "1-1.save", "deleted since" } } } });
    add_backup("named", 200, "2.0", { { place::System { temp.path() / "AppData/Game" }, "1", { { "persistent", "p" } } } });
    add_backup("clock-ahead", 300, "1.5", { { place::InGame { "game/saves" }, "0", { { "2-1.save", "other" } } } });

    EXPECT_EQ(carry_saves_from_vault(context(), vault(), GAME_ID, "named"), std::nullopt);
    EXPECT_FALSE(fs::exists(saves() / "1-1.save"));
    EXPECT_FALSE(fs::exists(saves() / "2-1.save"));

    EXPECT_EQ(carry_saves_from_vault(context(), vault(), GAME_ID, "older"), (CarriedSaves { .files = 1, .from_version = "1.0" }));
    EXPECT_EQ(read(saves() / "1-1.save"), "deleted since");
}

// One existing file that passes the filter is enough to refuse; the backup's differently named
// file is not copied.
TEST_F(CarrySaves, CarriesNothingIntoAFolderThatHasSavesAlready)
{
    veskaro::testing::write_file(saves() / "9-1.save", "mine");
    add_backup("b", 100, "1.0", { { place::InGame { "game/saves" }, "0", { { "1-1.save", "one" } } } });

    EXPECT_FALSE(carry());
    EXPECT_FALSE(fs::exists(saves() / "1-1.save"));
}

TEST_F(CarrySaves, NeverReplacesWhatIsThere)
{
    // Not saves by the location's filter, but in the way of the backup's files all the same.
    veskaro::testing::make_folder(saves() / "1-1.save");
    fs::create_symlink(temp.path() / "nowhere", saves() / "2-1.save");
    add_backup("b", 100, "1.0", { { place::InGame { "game/saves" }, "0", { { "1-1.save", "one" }, { "2-1.save", "two" } } } });

    // Each file whose name is taken is skipped. With both names taken nothing is carried, and the
    // folder and the dangling link stay.
    EXPECT_FALSE(carry());
    EXPECT_TRUE(fs::is_directory(saves() / "1-1.save"));
    EXPECT_TRUE(fs::is_symlink(saves() / "2-1.save"));

    add_backup("c", 200, "1.1", { { place::InGame { "game/saves" }, "0", { { "1-1.save", "one" }, { "3-1.save", "three" } } } });
    // c is newer; its 1-1.save still clashes with the folder, but 3-1.save is free, so one file
    // counts.
    EXPECT_EQ(carry(), (CarriedSaves { .files = 1, .from_version = "1.1" }));
}

TEST_F(CarrySaves, AGameWithoutInGameLocationsCarriesNothing)
{
    add_backup("b", 100, "1.0", { { place::InGame { "game/saves" }, "0", { { "1-1.save", "one" } } } });
    auto outside = context();
    outside.locations.erase(outside.locations.begin());

    // Only the system location is left, so there is nowhere to carry to and the saves folder is
    // not even created.
    EXPECT_FALSE(carry_saves_from_vault(outside, vault(), GAME_ID));
    EXPECT_FALSE(fs::exists(saves()));
}

TEST_F(CarrySaves, StopsAtAFailureAndKeepsWhatWasCopied)
{
    // A file where the backup needs a folder: the second file cannot be written.
    veskaro::testing::write_file(saves() / "sub", "a file");
    add_backup("b", 100, "1.0", { { place::InGame { "game/saves" }, "0", { { "a.save", "a" }, { "sub/b.save", "b" } } } });

    // The failure answers nullopt, yet a.save stays in place.
    EXPECT_FALSE(carry());
    EXPECT_EQ(read(saves() / "a.save"), "a");
}

TEST_F(CarrySaves, WritesNothingOutsideTheGameFolderWhateverTheManifestSays)
{
    add_backup("b", 100, "1.0",
        { { place::InGame { "../elsewhere" }, "0", { { "x.save", "x" } } }, { place::InGame { temp.path() / "absolute" }, "1", { { "y.save", "y" } } },
            { place::InGame { "game/saves" }, "2", { { "z.save", "z" } } } });

    // Sources whose in-game place climbs out with .. or is absolute are passed over; only the
    // third source's file is carried.
    EXPECT_EQ(carry(), (CarriedSaves { .files = 1, .from_version = "1.0" }));
    EXPECT_FALSE(fs::exists(temp.path() / "elsewhere"));
    EXPECT_FALSE(fs::exists(temp.path() / "absolute"));
    EXPECT_EQ(read(saves() / "z.save"), "z");
}

TEST_F(CarrySaves, NeverWritesThroughALinkBelowTheGameFolder)
{
    auto const elsewhere = temp.path() / "elsewhere";
    veskaro::testing::make_folder(elsewhere);
    veskaro::testing::make_folder(game_dir() / "game");
    fs::create_directory_symlink(elsewhere, saves());
    add_backup("b", 100, "1.0", { { place::InGame { "game/saves" }, "0", { { "1-1.save", "one" } } } });

    // The saves folder is a link to a folder outside the game, and carrying through it is refused,
    // leaving that folder empty.
    EXPECT_FALSE(carry());
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// A carry run in a child whose files may grow to 64 KiB at most, as on a nearly full disk: either
// the write fails (the disk is full) or the child is killed there (by the limit's signal, in the
// middle of the large file). Answers the child's wait status.
int carry_in_a_child_with_little_room(std::function<bool()> const& carry, bool killed)
{
    pid_t const child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
        rlimit const room { 64 * 1024, 64 * 1024 };
        // The default action of SIGXFSZ would otherwise write a core file.
        rlimit const no_core { 0, 0 };
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::setrlimit(RLIMIT_FSIZE, &room);
        ::_exit(carry() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// The 1 MiB save can never fit under the child's 64 KiB limit. One round ends in a write error and
// the other in a kill, each from a freshly emptied saves folder.
TEST_F(CarrySaves, AFullDiskOrAKillLeavesNoTornSave)
{
    add_backup("b", 100, "1.0", { { place::InGame { "game/saves" }, "0", { { "1-small.save", "small" }, { "2-large.save", std::string(1 << 20, 'x') } } } });
    for (bool const killed : { false, true }) {
        fs::remove_all(game_dir());
        veskaro::testing::make_folder(saves());

        int const status = carry_in_a_child_with_little_room([this] { return carry().has_value(); }, killed);
        if (killed) {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 0) << "a failed carry answers none";
        }
        // The small save came whole; the large one never shows under its name.
        EXPECT_EQ(read(saves() / "1-small.save"), "small");
        EXPECT_FALSE(fs::exists(saves() / "2-large.save"));
        std::set<std::string> names;
        for (auto const& entry : fs::directory_iterator(saves()))
            names.insert(entry.path().filename().string());
        // After a failed write the partial copy must already be gone; after a kill it may still be
        // there until the listing below.
        if (!killed) {
            EXPECT_EQ(names, std::set<std::string> { "1-small.save" });
        }
        // What the killed copy left is no save: nothing lists it, and it goes at the next look.
        auto const listed = collect_save_files(context());
        EXPECT_EQ(veskaro::testing::names_of(listed[0].files), std::vector<std::string> { "1-small.save" }) << killed;
        // After the listing, the small save is the only entry left in the folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(saves()), fs::directory_iterator()), 1) << killed;
    }
}

}

// A new version laid out the other way: its saves go where the new layout keeps them.
TEST_F(CarrySaves, FollowsAnRpgMakerGameIntoItsNewLayout)
{
    struct LayoutCase {
        char const* from;
        char const* to;
    };
    for (auto const& [from, to] : { LayoutCase { "save", "www/save" }, LayoutCase { "www/save", "save" } }) {
        TempFolder here;
        auto const game = here.path() / "B";
        // The new version's only location is the other layout's folder from the one the backup
        // stored.
        SaveContext const mv { game, LocalEngine::RpgMakerMv, { in_game_location("RPG Maker MV, in the game's folder", to) } };
        auto const vault = here.path() / "vault";
        auto const stored = vault_folder(vault, GAME_ID) / "1-before-update";
        veskaro::testing::write_file(stored / "0/file1.rpgsave", "one");
        veskaro::testing::write_file(stored / "0/global.rpgsave", "global");
        Backup const backup { .id = "1-before-update", .created = 1, .reason = BackupReason::BeforeUpdate, .version = "1.0",
            .sources = { { .label = "x", .place = place::InGame { from }, .stored_as = "0", .files = 2 } } };
        veskaro::testing::write_file(stored / "backup.json", *manifest_text(backup));

        std::vector<fs::path> left;
        // left gathers in-game places with nowhere to go; it stays empty because the stored folder
        // maps onto the new layout.
        EXPECT_EQ(carry_saves_from_vault(mv, vault, GAME_ID, std::nullopt, &left), (CarriedSaves { .files = 2, .from_version = "1.0" })) << from;
        EXPECT_EQ(read(game / to / "file1.rpgsave"), "one") << from;
        EXPECT_EQ(read(game / to / "global.rpgsave"), "global") << from;
        EXPECT_FALSE(fs::exists(game / from)) << from;
        EXPECT_TRUE(left.empty()) << from;
    }
}

// www/save has no twin among this Ren'Py game's locations. Nothing is carried, the place is
// reported through left, and no www folder is made.
TEST_F(CarrySaves, SavesWithoutAPlaceInTheNewFolderStayInTheVaultAndAreNamed)
{
    add_backup("b", 100, "1.0", { { place::InGame { "www/save" }, "0", { { "file1.rpgsave", "one" } } } });

    std::vector<fs::path> left;
    EXPECT_FALSE(carry_saves_from_vault(context(), vault(), GAME_ID, std::nullopt, &left));
    EXPECT_EQ(left, std::vector<fs::path> { "www/save" });
    EXPECT_FALSE(fs::exists(game_dir() / "www"));
}
