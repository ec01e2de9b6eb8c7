/*
 * Tests for moving a game to another folder and for what happens to the folder it leaves. The
 * fixture gives the shell a desktop whose events pass through a probe, so a test can look at the
 * state while an event is being sent; the trash is either the fake or the real one through GIO.
 * Through set_game_folder and locate_game the tests check the installed version chosen, the backup
 * taken before a move, which saves are carried into the new folder, and whether the old folder is
 * offered and remembered. OldFolderTest begins with a move already made and tests bin_old_folder's
 * refusals, the entry it keeps or forgets, and the backup it takes before the folder goes to the
 * trash.
 */
#include "app_fixture.hpp"
#include "support/file_times.hpp"

#include "app/games/folder_assign.hpp"
#include "app/games/folder_commands.hpp"
#include "app/games/play.hpp"
#include "app/games/running_games.hpp"
#include "app/messages.hpp"
#include "app/saves/carry_saves.hpp"
#include "app/saves/vault.hpp"

#include <core/saves/backup_list.hpp>
#include <core/text/unicode.hpp>

#include <platform/facilities.hpp>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

namespace veskaro::testing {
namespace {

namespace fs = std::filesystem;

// The game seeded by SetUp; OTHER_ID is seeded only by tests that need a second game.
constexpr std::int64_t ID = 12;
constexpr std::int64_t OTHER_ID = 13;

// GLib reads XDG_DATA_HOME once per process: the real trash's home is named before any test runs.
fs::path const trash_home = [] {
    // The process id keeps parallel test processes from sharing one trash. This runs during static
    // initialization, before any test.
    auto home = fs::temp_directory_path() / ("veskaro-app-trash-" + std::to_string(::getpid()));
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    return home;
}();

// Passes events on to the journal, first letting a test look at the state while one is sent.
class ProbeEvents final : public platform::EventSink {
public:
    // The hook runs before the event reaches the journal, so it sees the state as it is when the
    // event goes out.
    void emit(std::string_view event, Json const& payload) override
    {
        if (on_event)
            on_event(event);
        next->emit(event, payload);
    }
    // Must point to a sink before the first event, because emit always forwards to it.
    platform::EventSink* next = nullptr;
    std::function<void(std::string_view)> on_event;
};

// What the shell's desktop is made of here. A base of the fixture, so that it outlives the shell,
// which keeps a reference to the desktop until it ends.
struct FolderDesktop {
    ProbeEvents probe;
    platform::GioTrash real_trash;
    // Optional so that it can be built in the constructor body, after the probe's next pointer is
    // set.
    std::optional<platform::Desktop> desktop;
};

class FolderTest : protected FolderDesktop, public ShellTest {
protected:
    explicit FolderTest(bool use_real_trash = false)
    {
        probe.next = &fake.events;
        // The cast gives both branches of the conditional the same reference type.
        platform::Trash& trash = use_real_trash ? static_cast<platform::Trash&>(real_trash) : fake.fakes.trash;
        // The shell gets the real desktop fakes, except that events go through the probe and the
        // trash is the one chosen above.
        desktop.emplace(platform::Desktop { fake.fakes.application, probe, fake.fakes.notifier, fake.fakes.opener, fake.fakes.dialogs,
            trash, fake.fakes.window, fake.fakes.autostart, fake.tray, fake.fakes.files });
    }

    void SetUp() override
    {
        // Unlike the base fixture, this setup uses the desktop built in the constructor.
        auto set_up = shell.setup(*desktop);
        ASSERT_TRUE(set_up) << set_up.error();
        // The game's latest version is 2.0, which is what an update resolves to in the tests
        // below.
        seed_game(ID, "Lighthouse", "2.0");
        settle(); // the tray's first refresh
        fake.journal.clear();
    }

    // A Ren'Py game in the folder, with these save files in its own "game/saves".
    fs::path make_game(fs::path const& folder, std::vector<std::string> const& saves = {})
    {
        // The renpy folder and the game/saves folder lay out the engine that later answers report
        // as renPy.
        fs::create_directories(folder / "renpy");
        fs::create_directories(folder / "game/saves");
        std::ofstream(folder / "Lighthouse.exe") << "exe";
        for (auto const& name : saves)
            std::ofstream(folder / "game/saves" / name) << "save " << name;
        return folder;
    }

    // The update key is sent only when given, so a missing key and an explicit false can be tested
    // apart.
    platform::CommandResult set_folder(fs::path const& path, std::optional<bool> update = std::nullopt, std::int64_t id = ID)
    {
        Json args { { "id", id }, { "path", path.string() } };
        if (update)
            args["update"] = *update;
        return call("set_game_folder", args);
    }

    // The assignment's answer as JSON; fails the test for a message.
    Json located(fs::path const& path, std::optional<bool> update = std::nullopt)
    {
        auto answer = set_folder(path, update);
        EXPECT_TRUE(answer) << answer.error();
        return answer ? Json::parse(answer->dump()) : Json();
    }

    // Writes the location and installed version straight to the database. It takes no backup,
    // remembers no old folder and sends no events, so a test can start from a placed game.
    void place(std::int64_t id, fs::path const& folder, std::optional<std::string> installed = std::nullopt)
    {
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        ASSERT_TRUE(set_game_location(library->database(), id, GameLocation { folder, folder / "Lighthouse.exe", LocalEngine::RenPy }));
        ASSERT_TRUE(set_installed_version(library->database(), id, installed));
    }

    // An RPG Maker MV game with the engine's core file at the top, inside "www", or both.
    fs::path make_mv_game(fs::path const& folder, bool at_top, bool inside_www, std::optional<std::string> package = std::nullopt)
    {
        fs::create_directories(folder);
        std::ofstream(folder / "Game.exe") << "exe";
        // Each pair writes rpg_core.js into js at the top, into www/js, or into both.
        for (auto [wanted, js] : { std::pair { at_top, folder / "js" }, std::pair { inside_www, folder / "www/js" } }) {
            if (!wanted)
                continue;
            fs::create_directories(js);
            std::ofstream(js / "rpg_core.js") << "core";
        }
        // package.json is written only when given; its main entry later decides which layout's
        // saves the game uses.
        if (package)
            std::ofstream(folder / "package.json") << *package;
        return folder;
    }

    static void write_save(fs::path const& file, std::string_view bytes)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << bytes;
    }

    static std::string read_text(fs::path const& file)
    {
        // Binary mode keeps the bytes exactly as they are on disk.
        std::ifstream in(file, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

    std::optional<fs::path> old_folder_entry()
    {
        // The old-folder map is read under its own lock, through with().
        return app().state.old_folders.with([](OldFolders& folders) -> std::optional<fs::path> {
            auto found = folders.find(ID);
            return found == folders.end() ? std::nullopt : std::optional(found->second.folder);
        });
    }

    void remember(fs::path const& folder)
    {
        // Puts an entry straight into the map, as if a move had left that folder behind.
        app().state.old_folders.with([&](OldFolders& folders) { folders[ID] = OldFolderEntry { .folder = folder }; });
    }

    std::vector<Backup> backups() { return list_backups(app().state.vault_dir, ID); }

    // Keeps each journal line up to its first space, so "event:library:changed null" becomes
    // "event:library:changed".
    std::vector<std::string> journal_names()
    {
        std::vector<std::string> names;
        for (auto const& line : fake.journal.lines())
            names.push_back(line.substr(0, line.find(' ')));
        return names;
    }
};

// Each row gives the version found in the folder name, the game's installed version, the update
// flag and whether the folder moved. The expected result comes from the first rule that matches.
TEST(InstalledVersionAfterAssign, FirstMatchingRowWins)
{
    struct Case {
        std::optional<std::string> found;
        std::optional<std::string> installed;
        bool update;
        bool moved;
        std::string expected;
    };
    // Row one finds 0.12.1, which has the same numeric core as this latest, so the result is the
    // latest's full text, "v0.12.1 Beta".
    std::string const latest = "v0.12.1 Beta";
    Case const cases[] = {
        { "0.12.1", std::nullopt, false, true, latest },      // same numeric core as the latest: its text
        { "0.11", "0.10", true, false, latest },              // an update unpacked into the same folder
        { "0.11", "0.11.0", true, true, "0.11" },             // a new folder keeps its own version, update or not
        { "v0.10", "0.10", false, true, "0.10" },             // the installed text stays when it matches
        { "0.9", "0.10", false, false, "0.9" },               // otherwise the folder's version
        { std::nullopt, "0.10", true, true, latest },         // no version in the name: update means latest
        { std::nullopt, "0.10", false, true, "0.10" },        // ... else what was installed
        { std::nullopt, std::nullopt, false, false, latest }, // ... else the latest
    };
    for (auto const& c : cases) {
        // Missing versions are shown as (none) in the failure trace.
        SCOPED_TRACE(c.found.value_or("(none)") + " / " + c.installed.value_or("(none)"));
        EXPECT_EQ(installed_version_after_assign(c.found, latest, c.installed, c.update, c.moved), c.expected);
    }
}

TEST_F(FolderTest, AFirstLocationStoresTheGameAndAnswersInTheKeysOrder)
{
    auto const folder = make_game(temp.path() / "Lighthouse");

    auto const result = located(folder);

    std::vector<std::string> keys;
    for (auto const& [key, value] : result.items())
        keys.push_back(key);
    // Checks the key order as dump() would print it, not only which keys are present.
    EXPECT_EQ(keys, (std::vector<std::string> { "card", "engine", "launchName", "installed", "carried", "oldFolder", "backup", "savesLeftIn" }));
    EXPECT_EQ(result["engine"], "renPy");
    EXPECT_EQ(result["launchName"], "Lighthouse.exe");
    EXPECT_EQ(result["installed"], "2.0");
    EXPECT_EQ(result["carried"], nullptr);
    EXPECT_EQ(result["oldFolder"], nullptr);
    EXPECT_EQ(result["backup"], nullptr);
    EXPECT_EQ(result["card"]["folder"], folder.string());
    EXPECT_EQ(result["card"]["running"], false);
    // There was no folder before, so nothing is backed up, carried or remembered.
    EXPECT_TRUE(backups().empty());
    // A first location changes the tray's menu as well as its tooltip.
    EXPECT_EQ(journal_names(), (std::vector<std::string> { "event:library:changed", "tray:tooltip", "tray:menu" }));
    EXPECT_FALSE(is_game_running(app().state, ID));
}

TEST_F(FolderTest, MovingBacksUpCarriesTheSavesAndRemembersTheOldFolder)
{
    using namespace std::chrono_literals;
    auto const old_folder = make_game(temp.path() / "Lighthouse 1.0", { "1-1-LT1.save", "2-1-LT1.save" });
    ASSERT_EQ(located(old_folder)["installed"], "1.0");
    auto const new_folder = make_game(temp.path() / "Lighthouse 2.0");
    // Through the backup and out of it, each save keeps the time it was made.
    auto const yesterday = set_file_times(old_folder / "game/saves/1-1-LT1.save", saved_ago(24h));
    auto const days_ago = set_file_times(old_folder / "game/saves/2-1-LT1.save", saved_ago(96h));
    fake.journal.clear();

    auto const result = located(new_folder);

    EXPECT_EQ(result["installed"], "2.0");
    // The installed version 1.0 came from the old folder's name at the first location.
    EXPECT_EQ(result["carried"], (Json { { "files", 2 }, { "fromVersion", "1.0" } }));
    EXPECT_EQ(result["oldFolder"]["name"], "Lighthouse 1.0");
    EXPECT_EQ(result["oldFolder"]["path"], old_folder.string());
    // "exe" and two files of "save " and their names.
    EXPECT_EQ(result["oldFolder"]["bytes"], 3 + 2 * 17);
    EXPECT_EQ(result["backup"], (Json { { "outcome", "taken" }, { "reason", nullptr }, { "skipped", 0 }, { "skippedElsewhere", 0 }, { "notBackedUp", 0 } }));
    EXPECT_EQ(file_times(new_folder / "game/saves/1-1-LT1.save"), yesterday);
    EXPECT_EQ(file_times(new_folder / "game/saves/2-1-LT1.save"), days_ago);
    // The saves are copied, not moved: the old folder still holds them.
    EXPECT_TRUE(fs::exists(old_folder / "game/saves/1-1-LT1.save"));
    ASSERT_EQ(backups().size(), 1u);
    EXPECT_EQ(backups()[0].reason, BackupReason::BeforeUpdate);
    EXPECT_EQ(old_folder_entry(), old_folder);
    // The tray shows the same installed game: only its tooltip is refreshed.
    EXPECT_EQ(journal_names(), (std::vector<std::string> { "event:saves:changed", "event:library:changed", "tray:tooltip" }));
}

TEST_F(FolderTest, AFailedBackupDoesNotStopTheMoveAndTheAnswerSaysWhy)
{
    auto const old_folder = make_game(temp.path() / "Lighthouse 1.0", { "1-1-LT1.save", "2-1-LT1.save" });
    place(ID, old_folder, "1.0");
    // A file where the game's vault folder belongs: no backup can be written, even by root.
    auto const game_vault = vault_folder(app().state.vault_dir, ID);
    // A plain file sits where the game's vault folder belongs, so the backup cannot create its
    // folder.
    fs::create_directories(game_vault.parent_path());
    std::ofstream(game_vault) << "in the way";
    auto const new_folder = make_game(temp.path() / "Lighthouse 2.0");

    auto const result = located(new_folder);

    EXPECT_EQ(result["card"]["folder"], new_folder.string());
    EXPECT_EQ(result["installed"], "2.0");
    EXPECT_EQ(result["oldFolder"]["path"], old_folder.string());
    EXPECT_EQ(old_folder_entry(), old_folder);
    // The move still goes through. The answer reports the failed backup with its reason.
    EXPECT_EQ(result["backup"]["outcome"], "failed");
    EXPECT_TRUE(result["backup"]["reason"].get<std::string>().starts_with("couldn't create the backup folder: "))
        << result["backup"]["reason"];
    EXPECT_EQ(result["backup"]["skipped"], 0);
    // Without a backup nothing is carried, and the old saves stay where they were.
    EXPECT_EQ(result["carried"], nullptr);
    EXPECT_TRUE(fs::exists(old_folder / "game/saves/2-1-LT1.save"));
}

TEST_F(FolderTest, ASaveTooLargeForTheBackupIsCountedAsLeftOut)
{
    auto const old_folder = make_game(temp.path() / "Lighthouse 1.0", { "1-1-LT1.save" });
    // A mebibyte over the per-file limit, all of it a hole: it takes no room on the disk.
    auto const large = old_folder / "game/saves/2-1-LT1.save";
    std::ofstream(large).close();
    // 257 MiB, which the test's comment puts one mebibyte past the per-file limit. The file is
    // sparse, so it takes no disk space.
    fs::resize_file(large, 257 * 1024 * 1024);
    place(ID, old_folder, "1.0");
    auto const new_folder = make_game(temp.path() / "Lighthouse 2.0");

    auto const result = located(new_folder);

    // The backup is still taken, and the one file left out is counted as skipped.
    EXPECT_EQ(result["backup"], (Json { { "outcome", "taken" }, { "reason", nullptr }, { "skipped", 1 }, { "skippedElsewhere", 0 }, { "notBackedUp", 0 } }));
    EXPECT_EQ(result["oldFolder"]["path"], old_folder.string());
    ASSERT_EQ(backups().size(), 1u);
    EXPECT_EQ(backups()[0].skipped, 1u);
    // Only the save the backup holds came across; the large one is in the old folder alone.
    EXPECT_EQ(result["carried"], (Json { { "files", 1 }, { "fromVersion", "1.0" } }));
    // Only what the backup holds is carried, so the large save never reaches the new folder.
    EXPECT_FALSE(fs::exists(new_folder / "game/saves/2-1-LT1.save"));
    // The old folder's large file is unchanged.
    EXPECT_EQ(fs::file_size(large), 257u * 1024 * 1024);
}

// RPG Maker MV and MZ games come in two layouts, the engine's files at the top or inside "www": the
// saves are where the game writes them in either, beside the "js" folder detection found.
TEST_F(FolderTest, RpgMakerSavesAreFoundInTheLayoutTheEngineWasFoundIn)
{
    struct Case {
        char const* name;
        char const* marker;
        char const* saves;
        char const* save;
        char const* engine;
    };
    Case const cases[] = {
        { "MV at the top", "js/rpg_core.js", "save", "file1.rpgsave", "rpgMakerMv" },
        { "MV inside www", "www/js/rpg_core.js", "www/save", "file1.rpgsave", "rpgMakerMv" },
        { "MZ at the top", "js/rmmz_core.js", "save", "file1.rmmzsave", "rpgMakerMz" },
        { "MZ inside www", "www/js/rmmz_core.js", "www/save", "file1.rmmzsave", "rpgMakerMz" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const root = temp.path() / c.name;
        // Lays out a game with the case's core file, an index.html and Game.exe.
        auto const game = [&](fs::path const& folder) {
            fs::create_directories(folder / fs::path(c.marker).parent_path());
            std::ofstream(folder / c.marker) << "core";
            std::ofstream(folder / "index.html") << "<html>";
            std::ofstream(folder / "Game.exe") << "exe";
            return folder;
        };
        auto const old_folder = game(root / "Lighthouse 1.0");
        fs::create_directories(old_folder / c.saves);
        std::ofstream(old_folder / c.saves / c.save) << "slot one";
        // Beside it, a save too large for any backup: moving the old folder to the Trash must ask.
        auto const large = old_folder / c.saves / "file2" += fs::path(c.save).extension();
        std::ofstream(large).close();
        fs::resize_file(large, 257 * 1024 * 1024);
        place(ID, old_folder, "1.0");
        {
            auto library = lock_library(app().state);
            ASSERT_TRUE(library);
            // place sets the renPy engine, so the location is written again with the case's
            // engine.
            ASSERT_TRUE(set_game_location(library->database(), ID,
                GameLocation { old_folder, old_folder / "Game.exe", local_engine_from_text(c.engine) }));
        }

        // Both saves are listed from the folder the layout points at, the large one included.
        auto const listed = Json::parse(call("saves", Json { { "id", ID } })->dump());
        ASSERT_EQ(listed["saves"].size(), 2u) << listed.dump();
        EXPECT_EQ(listed["locations"][0]["path"], (old_folder / c.saves).string());
        EXPECT_EQ(listed["saves"][0]["file"], c.save);

        auto const result = located(game(root / "Lighthouse 2.0"));

        EXPECT_EQ(result["engine"], c.engine);
        EXPECT_EQ(result["backup"], (Json { { "outcome", "taken" }, { "reason", nullptr }, { "skipped", 1 }, { "skippedElsewhere", 0 }, { "notBackedUp", 0 } }));
        EXPECT_EQ(result["carried"], (Json { { "files", 1 }, { "fromVersion", "1.0" } }));
        std::ifstream carried(root / "Lighthouse 2.0" / c.saves / c.save);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(carried), {}), "slot one");
        EXPECT_EQ(result["oldFolder"]["path"], old_folder.string());
        EXPECT_EQ(fs::file_size(large), 257u * 1024 * 1024);
        // Removing this game's vault means the next round starts with no backups.
        fs::remove_all(vault_folder(app().state.vault_dir, ID));
    }
}

// A folder change whose backup the program's end stopped leaves the game where it was: its saves
// never reached the vault, so nothing may move on without them.
TEST_F(FolderTest, AChangeWhoseBackupTheEndStoppedLeavesTheGameInItsFolder)
{
    auto const old_folder = make_game(temp.path() / "Lighthouse 1.0", { "1-1-LT1.save" });
    place(ID, old_folder, "1.0");
    auto const new_folder = make_game(temp.path() / "Lighthouse 2.0");
    // The runtime is told to stop before the assignment starts.
    app().runtime.begin_stop();

    // Called directly rather than through the dispatcher, so that it runs even though the runtime
    // is stopping.
    auto const result = assign_game_folder(app(), ID, new_folder, false);

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Veskaro is closing: the game stays in its old folder.");
    EXPECT_TRUE(backups().empty());
    // The vault folder exists but holds no backup.
    EXPECT_TRUE(fs::is_empty(vault_folder(app().state.vault_dir, ID)));
    auto const game = load_game(app().state, ID);
    ASSERT_TRUE(game);
    EXPECT_EQ(game->game_dir, old_folder.string());
    // Nothing was carried into the new folder either.
    EXPECT_TRUE(fs::is_empty(new_folder / "game/saves"));
}

TEST_F(FolderTest, ASaveTooLargeOutsideTheGamesFolderIsToldAsNotBackedUpThere)
{
    auto const old_folder = make_game(temp.path() / "Lighthouse 1.0", { "1-1-LT1.save" });
    // Ren'Py's folder in AppData, found by the game's name: not in the old folder, so it stays
    // whatever becomes of that folder.
    auto const large = app().state.save_roots.current().roaming / "RenPy/Lighthouse-1700000000/big.save";
    fs::create_directories(large.parent_path());
    std::ofstream(large).close();
    fs::resize_file(large, 257 * 1024 * 1024);
    place(ID, old_folder, "1.0");

    auto const result = located(make_game(temp.path() / "Lighthouse 2.0"));

    // The answer counts this file as skippedElsewhere, not as skipped.
    EXPECT_EQ(result["backup"], (Json { { "outcome", "taken" }, { "reason", nullptr }, { "skipped", 0 }, { "skippedElsewhere", 1 }, { "notBackedUp", 0 } }));
    ASSERT_EQ(backups().size(), 1u);
    // The stored backup itself records one skipped file, without the answer's split between the
    // two counts.
    EXPECT_EQ(backups()[0].skipped, 1u);
    EXPECT_EQ(result["carried"], (Json { { "files", 1 }, { "fromVersion", "1.0" } }));
    EXPECT_EQ(fs::file_size(large), 257u * 1024 * 1024);
}

TEST_F(FolderTest, SavesDeletedSinceAnOlderBackupAreNotCarried)
{
    auto const old_folder = make_game(temp.path() / "Lighthouse 1.0", { "1-1-LT1.save", "2-1-LT1.save" });
    place(ID, old_folder, "1.0");
    // This manual backup holds the two saves that are deleted below.
    ASSERT_TRUE(call("back_up_now", Json { { "id", ID } }));
    // The player deletes those saves; the only one left is too big for any backup.
    fs::remove(old_folder / "game/saves/1-1-LT1.save");
    fs::remove(old_folder / "game/saves/2-1-LT1.save");
    auto const large = old_folder / "game/saves/3-1-LT1.save";
    std::ofstream(large).close();
    fs::resize_file(large, 257 * 1024 * 1024);
    auto const new_folder = make_game(temp.path() / "Lighthouse 2.0");

    auto const result = located(new_folder);

    // The older backup's saves are not carried, since the player deleted them, and the large save
    // cannot be backed up.
    EXPECT_EQ(result["carried"], nullptr);
    EXPECT_TRUE(fs::is_empty(new_folder / "game/saves"));
    EXPECT_EQ(result["backup"]["skipped"], 1);
    EXPECT_EQ(old_folder_entry(), old_folder);
}

TEST_F(FolderTest, AnRpgMakerGameLaidOutAnewFindsItsSavesWhereItReadsThem)
{
    auto const old_folder = make_mv_game(temp.path() / "Lighthouse 1.0", true, false);
    write_save(old_folder / "save/file1.rpgsave", "slot one");
    write_save(old_folder / "save/global.rpgsave", "global");
    // The first location finds the top-level js folder.
    ASSERT_EQ(located(old_folder)["engine"], "rpgMakerMv");
    // The new version has only www/js.
    auto const new_folder = make_mv_game(temp.path() / "Lighthouse 2.0", false, true);

    auto const result = located(new_folder);

    // Both saves, including global.rpgsave, land in www/save, where the new layout writes them.
    EXPECT_EQ(result["carried"], (Json { { "files", 2 }, { "fromVersion", "1.0" } }));
    EXPECT_EQ(result["savesLeftIn"], nullptr);
    EXPECT_EQ(read_text(new_folder / "www/save/file1.rpgsave"), "slot one");
    EXPECT_FALSE(fs::exists(new_folder / "save"));

    // The backup taken before the change, restored later, lands in the new layout too.
    ASSERT_EQ(backups().size(), 1u);
    auto const before_change = backups()[0].id;
    fs::remove(new_folder / "www/save/file1.rpgsave");
    // The backup taken before the change is restored.
    auto const restored = call("restore_backup", Json { { "id", ID }, { "backupId", before_change } });
    ASSERT_TRUE(restored) << restored.error();
    // Two files restored, none failed, and the save goes back into the new layout's www/save.
    EXPECT_EQ(Json::parse(restored->dump()), (Json { { "files", 2 }, { "failed", Json::array() } }));
    EXPECT_EQ(read_text(new_folder / "www/save/file1.rpgsave"), "slot one");
    EXPECT_FALSE(fs::exists(new_folder / "save"));
}

// Both layouts in the old folder: package.json tells which one the game saved in. A save in the
// other layout's folder is in no backup, so the page must ask before the folder goes to the trash.
TEST_F(FolderTest, SavesNoBackupHoldsAreCountedForTheTrashQuestion)
{
    struct Case {
        char const* main;
        char const* saved_in;
        char const* stale_in;
        int not_backed_up;
    };
    // Row one runs from the top-level index.html, with no save in the other layout. Row two runs
    // from www, so save holds a stale file that no backup took, counted as notBackedUp 1.
    Case const cases[] = {
        { "index.html", "save", nullptr, 0 },
        { "www/index.html", "www/save", "save", 1 },
    };
    int round = 0;
    for (auto const& c : cases) {
        // A fresh folder each round keeps the folders of one round out of the other.
        auto const base = temp.path() / std::to_string(++round);
        // Both layouts exist, and only package.json tells them apart.
        auto const old_folder = make_mv_game(base / "Lighthouse 1.0", true, true, std::string(R"({"main":")") + c.main + "\"}");
        ASSERT_EQ(located(old_folder)["engine"], "rpgMakerMv") << c.main;
        write_save(old_folder / c.saved_in / "file1.rpgsave", "played");
        if (c.stale_in)
            write_save(old_folder / c.stale_in / "file2.rpgsave", "from an older layout");

        auto const result = located(make_mv_game(base / "Lighthouse 2.0", false, true));

        EXPECT_EQ(result["backup"], (Json { { "outcome", "taken" }, { "reason", nullptr }, { "skipped", 0 }, { "skippedElsewhere", 0 },
            { "notBackedUp", c.not_backed_up } })) << c.main;
        EXPECT_EQ(result["carried"], (Json { { "files", 1 }, { "fromVersion", "1.0" } })) << c.main;
        EXPECT_EQ(result["oldFolder"]["path"], old_folder.string()) << c.main;
    }
}

// A single-file game kept at the top of a folder of other games makes that folder its own, by
// hand or by the import. Leaving it must not offer the whole folder, other games and all, to the
// trash; an old version's folder with its engine's own sub-folders still is.
TEST_F(FolderTest, AFolderHoldingOtherGamesIsNeverOffered)
{
    struct Case {
        char const* name;
        std::function<void(fs::path const&)> lay_out;
        bool offered;
    };
    // A shell script the owner may run, to stand in for a single-file game.
    auto const executable = [](fs::path const& file) {
        write_save(file, "#!/bin/sh\n");
        fs::permissions(file, fs::perms::owner_all);
    };
    // Solo.sh sits beside a whole game that has a save and beside another game's folder.
    auto const shared = [&](fs::path const& folder) {
        executable(folder / "Solo.sh");
        make_game(folder / "OtherA-1.0", { "precious.sav" });
        executable(folder / "OtherB/OtherB.sh");
    };
    Case const cases[] = {
        { "a shared folder chosen by hand", shared, false },
        { "a shared folder the import made the game's", shared, false },
        { "a single-file game with a data folder", [&](fs::path const& folder) {
             executable(folder / "Solo.sh");
             write_save(folder / "data/levels.dat", "levels");
         }, true },
        { "an old Ren'Py version", [&](fs::path const& folder) { make_game(folder, { "1-1-LT1.save" }); }, true },
        { "an old Unity version", [&](fs::path const& folder) {
             write_save(folder / "Solo.exe", "exe");
             write_save(folder / "Solo_Data/globalgamemanagers", "data");
             write_save(folder / "MonoBleedingEdge/EmbedRuntime/mono.dll", "dll");
         }, true },
    };
    int round = 0;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const base = temp.path() / std::to_string(++round);
        auto const old_folder = base / "Games";
        c.lay_out(old_folder);
        // The import case writes the location straight to the database, as an import would,
        // instead of going through the command.
        if (std::string_view(c.name).find("import") != std::string_view::npos) {
            auto library = lock_library(app().state);
            ASSERT_TRUE(library);
            ASSERT_TRUE(set_game_location(library->database(), ID, GameLocation { old_folder, old_folder / "Solo.sh", LocalEngine::Unknown }));
        } else {
            ASSERT_EQ(located(old_folder)["card"]["folder"], old_folder.string());
        }
        auto const new_folder = base / "Solo 2.0";
        executable(new_folder / "Solo.sh");

        auto const result = located(new_folder);

        // The folder is offered in the answer only in the rows marked offered.
        EXPECT_EQ(result["oldFolder"].is_null(), !c.offered);
        // The entry is remembered only in those same rows.
        EXPECT_EQ(old_folder_entry().has_value(), c.offered);
        // Cleared so that no entry carries over into the next round.
        app().state.old_folders.with([](OldFolders& folders) { folders.clear(); });
    }
    // The other game's save in the first round's shared folder is still there.
    EXPECT_TRUE(fs::exists(temp.path() / "1/Games/OtherA-1.0/game/saves/precious.sav"));
}

TEST_F(FolderTest, AnOldFolderWithoutSavesHasNothingToBackUp)
{
    auto const old_folder = make_game(temp.path() / "Lighthouse 1.0");
    place(ID, old_folder, "1.0");

    auto const result = located(make_game(temp.path() / "Lighthouse 2.0"));

    EXPECT_EQ(result["oldFolder"]["path"], old_folder.string());
    // With no saves, the outcome is noSaves and no backup is written.
    EXPECT_EQ(result["backup"], (Json { { "outcome", "noSaves" }, { "reason", nullptr }, { "skipped", 0 }, { "skippedElsewhere", 0 }, { "notBackedUp", 0 } }));
    EXPECT_TRUE(backups().empty());
}

TEST_F(FolderTest, TheSameFolderAgainChangesOnlyTheVersion)
{
    auto const folder = make_game(temp.path() / "Lighthouse 1.5", { "1-1-LT1.save" });
    ASSERT_EQ(located(folder)["installed"], "1.5");

    // Unpacked over the same folder: the update flag makes it the latest, whatever the name says.
    auto const result = located(folder, true);

    EXPECT_EQ(result["installed"], "2.0");
    // Nothing moved, so there is nothing to carry, no old folder and no backup.
    EXPECT_EQ(result["carried"], nullptr);
    EXPECT_EQ(result["oldFolder"], nullptr);
    EXPECT_EQ(result["backup"], nullptr);
    EXPECT_TRUE(backups().empty());
}

TEST_F(FolderTest, APickedParentIsJudgedByTheGameFoundBelowIt)
{
    auto const folder = make_game(temp.path() / "Downloads/Lighthouse");
    ASSERT_TRUE(set_folder(folder));

    // The parent is given, but the game found below it is the folder the game already has, so this
    // is not a move.
    auto const result = located(temp.path() / "Downloads");

    EXPECT_EQ(result["card"]["folder"], folder.string());
    EXPECT_EQ(result["oldFolder"], nullptr);
    EXPECT_TRUE(backups().empty());
}

TEST_F(FolderTest, AnOldFolderNestedWithTheNewOneOrAnotherGamesIsNotRemembered)
{
    seed_game(OTHER_ID, "Lighthouse Remastered");
    auto const outer = make_game(temp.path() / "Outer");
    auto const inner = make_game(outer / "Inner");
    // The game leaves Outer for Inner, which is inside Outer, so Outer is not offered.
    place(ID, outer);
    EXPECT_EQ(located(inner)["oldFolder"], nullptr);

    auto const shared = make_game(temp.path() / "Shared");
    place(ID, shared);
    // The other game's folder lies inside the one being left, so that folder is not offered
    // either.
    place(OTHER_ID, shared / "game");
    EXPECT_EQ(located(make_game(temp.path() / "Elsewhere"))["oldFolder"], nullptr);
    // Neither move remembered an old folder.
    EXPECT_FALSE(old_folder_entry());
}

TEST_F(FolderTest, ADeletedOldFolderTakesNoBackupButItsSavesStillCome)
{
    auto const old_folder = make_game(temp.path() / "Lighthouse 1.0", { "1-1-LT1.save" });
    place(ID, old_folder, "1.0");
    ASSERT_TRUE(call("back_up_now", Json { { "id", ID } }));
    // The old folder is gone before the move.
    fs::remove_all(old_folder);

    auto const result = located(make_game(temp.path() / "Lighthouse 2.0"));

    // The save is carried from the manual backup.
    EXPECT_EQ(result["carried"]["files"], 1);
    EXPECT_EQ(result["oldFolder"], nullptr);
    // With no old folder there is no backup and no old folder in the answer.
    EXPECT_EQ(result["backup"], nullptr);
    ASSERT_EQ(backups().size(), 1u);
    // The only backup is still the manual one.
    EXPECT_EQ(backups()[0].reason, BackupReason::Manual);
}

TEST_F(FolderTest, RefusalsChangeNothing)
{
    auto const folder = make_game(temp.path() / "Lighthouse");
    fs::create_directories(temp.path() / "Empty");
    std::ofstream(temp.path() / "file.txt") << "x";

    // A plain file is refused as not a folder.
    EXPECT_EQ(set_folder(temp.path() / "file.txt").error(), (temp.path() / "file.txt").string() + " isn't a folder");
    // A folder with nothing to launch is refused.
    EXPECT_EQ(set_folder(temp.path() / "Empty").error(),
        "Couldn't find anything to launch in " + (temp.path() / "Empty").string() + ". Pick the folder the game was unpacked into.");
    EXPECT_EQ(set_folder(folder, std::nullopt, 404).error(), not_in_library());
    // Once the game is marked running, the move is refused, and the mark stays in place afterward.
    ASSERT_TRUE(mark_game_running(app().state, ID));
    EXPECT_EQ(set_folder(folder).error(), "Close the game before moving it to another folder.");
    EXPECT_TRUE(is_game_running(app().state, ID));
    // None of the refused calls gave the game a folder.
    EXPECT_FALSE(game(ID)->game_dir);
    // No event was sent and the tray was not touched.
    EXPECT_TRUE(fake.journal.lines().empty());
}

// Every path under the folder, as the file system's bytes.
std::set<std::string> tree(fs::path const& folder)
{
    std::set<std::string> paths;
    // Uses the native path strings, so names that are not text still compare byte for byte.
    for (auto const& entry : fs::recursive_directory_iterator(folder))
        paths.insert(entry.path().native());
    return paths;
}

TEST_F(FolderTest, AFolderWhoseNameIsNotTextIsRefusedBeforeAnythingHappens)
{
    auto const old_folder = make_game(temp.path() / "Lighthouse 1.0", { "1-1-LT1.save" });
    ASSERT_EQ(located(old_folder)["installed"], "1.0");
    struct Case {
        std::string name;
        fs::path given;
        fs::path game;
    };
    // Row two gives Downloads, and the folder found below it is the one with the bad name. The
    // error names that folder, not the one given.
    Case const cases[] = {
        { "the folder itself", temp.path() / "Acc-2-\xe9", temp.path() / "Acc-2-\xe9" },
        { "a folder found below the one given", temp.path() / "Downloads", temp.path() / "Downloads" / "Lighthouse \xe9" },
    };
    for (auto const& c : cases) {
        make_game(c.game);
        // A snapshot of the whole tree to compare against after the refusal.
        auto const before = tree(temp.path());
        fake.journal.clear();

        // Called directly with the native path, because the JSON call takes text.
        auto const answer = set_game_folder(app(), ID, c.given.native(), false);

        ASSERT_FALSE(answer) << c.name;
        EXPECT_EQ(answer.error(), "Veskaro can't use the folder " + text::path_to_text(c.game) + ": its name isn't valid text. Rename it and try again.")
            << c.name;
        // No file or folder was created or removed.
        EXPECT_EQ(tree(temp.path()), before) << c.name;
        EXPECT_EQ(game(ID)->game_dir, old_folder.native()) << c.name;
        EXPECT_FALSE(old_folder_entry().has_value()) << c.name;
        // The refusal came before any backup.
        EXPECT_TRUE(backups().empty()) << c.name;
        EXPECT_TRUE(fake.journal.lines().empty()) << c.name;
    }
}

TEST_F(FolderTest, AGameStoredInAFolderWhoseNameIsNotTextKeepsThatFolder)
{
    // The folder's name is one the previous test refused as text, but this game got it through
    // place, not through the command.
    auto const folder = make_game(temp.path() / "Acc-2-\xe9", { "1-1-LT1.save" });
    place(ID, folder, "1.0");
    EXPECT_EQ(game(ID)->game_dir, folder.native());
    EXPECT_EQ(game(ID)->launch_path, (folder / "Lighthouse.exe").native());
    auto const cards = call("library", Json::object());
    ASSERT_TRUE(cards);
    // The card shows path_to_text of the folder, while the database keeps the native bytes.
    EXPECT_EQ(Json::parse(cards->dump())[0]["folder"], text::path_to_text(folder));

    auto const backed_up = call("back_up_now", Json { { "id", ID } });
    ASSERT_TRUE(backed_up) << backed_up.error();
    EXPECT_EQ(Json::parse(backed_up->dump())["files"], 1);

    fs::remove(folder / "game/saves/1-1-LT1.save");
    // The deleted save comes back from the backup into the same folder.
    EXPECT_EQ(carry_saves(app(), ID), (CarriedSaves { .files = 1, .from_version = "1.0" }));
    EXPECT_TRUE(fs::exists(folder / "game/saves/1-1-LT1.save"));
    // Nothing was made under a decoded name.
    EXPECT_FALSE(fs::exists(text::path_to_text(folder)));
}

TEST_F(FolderTest, TheGameStaysBusyForTheWholeAssignment)
{
    place(ID, make_game(temp.path() / "Lighthouse 1.0", { "1-1-LT1.save" }), "1.0");
    std::optional<bool> running_meanwhile;
    std::optional<std::string> play_meanwhile;
    // The hook runs on the first saves:changed event, which is sent while the assignment is still
    // under way.
    probe.on_event = [&](std::string_view event) {
        // Carrying the saves tells the page while the assignment is still under way.
        if (event != "saves:changed" || running_meanwhile)
            return;
        running_meanwhile = is_game_running(app().state, ID);
        // Trying to play the game at that moment is refused.
        auto played = play_game(app(), ID);
        play_meanwhile = played ? "started" : played.error();
    };

    auto const result = located(make_game(temp.path() / "Lighthouse 2.0"));

    // The game counts as running for the whole assignment.
    EXPECT_EQ(running_meanwhile, true);
    EXPECT_EQ(play_meanwhile, "Lighthouse is already running.");
    EXPECT_EQ(result["card"]["running"], false);
    // Once the assignment is done, the game no longer counts as running.
    EXPECT_FALSE(is_game_running(app().state, ID));
}

TEST_F(FolderTest, LocateAsksWithTheGamesNameAndOpensBesideItsFolder)
{
    auto const folder = make_game(temp.path() / "Games/Lighthouse 1.0");
    place(ID, folder);

    // Cancelled: null, nothing changes.
    auto const cancelled = call("locate_game", Json { { "id", ID } });
    ASSERT_TRUE(cancelled) << cancelled.error();
    EXPECT_EQ(cancelled->dump(), "null");

    auto const update = make_game(temp.path() / "Games/Lighthouse 2.0");
    // Queues the folder that the next dialog returns.
    fake.fakes.dialogs.answer(update);
    auto const answer = call("locate_game", Json { { "id", ID }, { "update", true } });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(Json::parse(answer->dump())["card"]["folder"], update.string());

    auto const requests = fake.fakes.dialogs.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].title, "Where is Lighthouse?");
    // With update true, the title asks where the new version was unpacked, naming the game with
    // its latest version, 2.0.
    EXPECT_EQ(requests[1].title, "Where did you unpack Lighthouse 2.0?");
    EXPECT_TRUE(requests[1].folder);
    // The dialog opens on the parent of the current folder.
    EXPECT_EQ(requests[1].start, temp.path() / "Games");
    // An unknown id is refused with the not-in-library message.
    EXPECT_EQ(call("locate_game", Json { { "id", 404 } }).error(), not_in_library());
}

TEST_F(FolderTest, LocatingARunningGameAsksFirstThenRefuses)
{
    ASSERT_TRUE(mark_game_running(app().state, ID));
    fake.fakes.dialogs.answer(make_game(temp.path() / "Lighthouse"));

    // The folder is asked for first, and the running check then refuses the move.
    EXPECT_EQ(call("locate_game", Json { { "id", ID } }).error(), "Close the game before moving it to another folder.");
    // Only one dialog was opened.
    EXPECT_EQ(fake.fakes.dialogs.requests().size(), 1u);
}

class OldFolderTest : public FolderTest {
protected:
    explicit OldFolderTest(bool use_real_trash = false)
        : FolderTest(use_real_trash)
    {
    }

    // The game moved from "Lighthouse 1.0" to "Lighthouse 2.0"; the old folder is remembered.
    void SetUp() override
    {
        // After the base setup, the game is placed in Lighthouse 1.0 and moved to Lighthouse 2.0,
        // so that the 1.0 folder is remembered.
        FolderTest::SetUp();
        place(ID, make_game(old_folder()));
        ASSERT_EQ(located(make_game(temp.path() / "Lighthouse 2.0"))["oldFolder"]["path"], old_folder().string());
        fake.journal.clear();
    }

    fs::path old_folder() const { return temp.path() / "Lighthouse 1.0"; }

    platform::CommandResult bin() { return call("bin_old_folder", Json { { "id", ID } }); }
};

TEST_F(OldFolderTest, BinningMovesTheFolderOnceAndTellsThePageWithoutTheTray)
{
    fake.fakes.trash.use_folder(temp.path() / "trash");

    auto const answer = bin();

    ASSERT_TRUE(answer) << answer.error();
    // The answer is the folder's name as a JSON string.
    EXPECT_EQ(answer->dump(), "\"Lighthouse 1.0\"");
    EXPECT_TRUE(fs::exists(temp.path() / "trash/Lighthouse 1.0/Lighthouse.exe"));
    // Only the library event is sent; the tray is not refreshed.
    EXPECT_EQ(fake.journal.lines(), (std::vector<std::string> { "event:library:changed null" }));
    // The entry is gone after the first move to the trash, so a second attempt is refused.
    EXPECT_EQ(bin().error(), "Veskaro doesn't have an old folder for that game.");
}

TEST_F(OldFolderTest, AFailedMoveKeepsTheEntryToTryAgain)
{
    fake.fakes.trash.fail_with("Device or resource busy");

    // The trash's error is put into the message.
    EXPECT_EQ(bin().error(), "Couldn't move Lighthouse 1.0 to the Trash (Device or resource busy). Is something in it still open?");
    // The failure leaves the entry in place, so the user can try again.
    EXPECT_EQ(old_folder_entry(), old_folder());
    EXPECT_TRUE(fake.journal.lines().empty());

    fake.fakes.trash.fail_with(std::nullopt);
    // Once the fake trash stops failing, the same entry is binned.
    EXPECT_TRUE(bin());
}

TEST_F(OldFolderTest, ARunningGameKeepsItsEntry)
{
    ASSERT_TRUE(mark_game_running(app().state, ID));
    // A running game keeps its entry.
    EXPECT_EQ(bin().error(), "Close the game first.");
    EXPECT_EQ(old_folder_entry(), old_folder());

    // keep_old_folder drops the entry without touching the folder.
    ASSERT_EQ(call("keep_old_folder", Json { { "id", ID } })->dump(), "null");
    EXPECT_EQ(bin().error(), "Veskaro doesn't have an old folder for that game.");
    EXPECT_TRUE(fake.fakes.trash.moved().empty());
}

TEST_F(OldFolderTest, AFolderInUseOrGoneIsLeftAndForgotten)
{
    auto const in_use = std::string("That folder is in use now, so Veskaro left it where it is.");
    // Located back into a folder holding the old one.
    place(ID, temp.path());
    EXPECT_EQ(bin().error(), in_use);
    EXPECT_FALSE(old_folder_entry());

    // Another game's folder now.
    place(ID, temp.path() / "Lighthouse 2.0");
    seed_game(OTHER_ID, "Other");
    place(OTHER_ID, old_folder());
    // The entry is remembered again, because the refusal above forgot it.
    remember(old_folder());
    EXPECT_EQ(bin().error(), in_use);

    // Deleted by hand.
    place(OTHER_ID, temp.path() / "Other");
    // The old folder is deleted by hand.
    fs::remove_all(old_folder());
    remember(old_folder());
    EXPECT_EQ(bin().error(), in_use);
    // No call ever reached the trash.
    EXPECT_TRUE(fake.fakes.trash.moved().empty());
}

TEST_F(OldFolderTest, TheUsersOwnFoldersAndTheDataFolderNeverGo)
{
    // The game now lives elsewhere, and a game was unpacked straight into the folder that holds
    // the data folder: only the data folder inside it keeps it from going.
    TempFolder elsewhere;
    place(ID, make_game(elsewhere.path() / "Lighthouse 3.0"));
    // A game unpacked straight into the temp folder, which also holds the data folder.
    make_game(temp.path());
    // Falls back to /root when HOME is not set.
    auto const* home = std::getenv("HOME");
    for (auto const& folder : { temp.path(), fs::path(home ? home : "/root") }) {
        SCOPED_TRACE(folder);
        remember(folder);
        EXPECT_EQ(bin().error(), "That folder is in use now, so Veskaro left it where it is.");
    }
    EXPECT_TRUE(fake.fakes.trash.moved().empty());

    // Nor is such a folder offered when the game leaves it.
    place(ID, temp.path());
    EXPECT_EQ(located(make_game(elsewhere.path() / "Lighthouse 4.0"))["oldFolder"], nullptr);
    EXPECT_FALSE(old_folder_entry());
}

TEST_F(OldFolderTest, AFolderThatHoldsOtherGamesNowIsLeftAndForgotten)
{
    make_game(old_folder() / "Another Game 1.0");
    // Without its own renpy and game folders, the old folder now holds only another game.
    fs::remove_all(old_folder() / "renpy");
    fs::remove_all(old_folder() / "game");

    EXPECT_EQ(bin().error(), "Lighthouse 1.0 holds other games too, so Veskaro left it where it is.");
    // The refusal forgets the entry.
    EXPECT_FALSE(old_folder_entry());
    EXPECT_TRUE(fake.fakes.trash.moved().empty());
}

// The page asked about the saves no backup held when the folder was left. One written there since
// (the old version played once more), or one of those written again, was never asked about: it is
// backed up before the folder goes, or the folder stays.
TEST_F(FolderTest, ASaveWrittenInTheOldFolderSinceTheChangeIsBackedUpBeforeTheTrash)
{
    struct Case {
        char const* name;
        char const* file;    // written in the old folder after the change
        std::uint64_t bytes; // past the per-file limit no backup can hold it
        bool binned;
        std::size_t backups; // the one before the change, and one of what the old folder held then
    };
    // The first three rows end with the folder in the trash. Those with a new or rewritten save
    // also take a second backup. The last row's save is too big to back up, so the folder stays.
    Case const cases[] = {
        { "nothing written since", nullptr, 0, true, 1 },
        { "a new save", "www/save/file3.rpgsave", 0, true, 2 },
        { "the save asked about, written again", "save/file2.rpgsave", 0, true, 2 },
        { "a new save too big for a backup", "www/save/file9.rpgsave", 257 * 1024 * 1024, false, 1 },
    };
    int round = 0;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const base = temp.path() / std::to_string(++round);
        // Both layouts; the game runs from "www", so "save" holds a file of an older layout.
        auto const old_folder = make_mv_game(base / "Lighthouse 1.0", true, true, R"({"main":"www/index.html"})");
        // Nothing of the rounds before: no backup to carry from, no folder to leave.
        ASSERT_TRUE(call("forget_folder", Json { { "id", ID } }));
        fs::remove_all(vault_folder(app().state.vault_dir, ID));
        ASSERT_EQ(located(old_folder)["installed"], "1.0");
        write_save(old_folder / "www/save/file1.rpgsave", "played");
        write_save(old_folder / "save/file2.rpgsave", "stale");
        // The page asks about the stale file before the trash; the user says yes.
        ASSERT_EQ(located(make_mv_game(base / "Lighthouse 2.0", false, true))["backup"]["notBackedUp"], 1);
        fake.journal.clear();
        // Each round uses its own trash folder.
        fake.fakes.trash.use_folder(base / "trash");
        if (c.file) {
            write_save(old_folder / c.file, "written since");
            if (c.bytes)
                fs::resize_file(old_folder / c.file, c.bytes);
        }

        auto const answer = call("bin_old_folder", Json { { "id", ID } });

        EXPECT_EQ(answer.has_value(), c.binned) << (answer ? answer->dump() : answer.error());
        EXPECT_EQ(fs::exists(old_folder), !c.binned);
        // The count includes the backup taken before the change.
        ASSERT_EQ(backups().size(), c.backups);
        if (!c.binned) {
            EXPECT_EQ(answer.error(), "Lighthouse 1.0 holds a save file that no backup has (too big for a backup), so Veskaro left it where it is.");
            EXPECT_EQ(old_folder_entry(), old_folder);
            EXPECT_TRUE(fake.journal.lines().empty());
        } else if (c.backups == 2) {
            // The front of the list is the newest backup.
            auto const newest = backups().front();
            EXPECT_EQ(newest.reason, BackupReason::BeforeUpdate);
            EXPECT_EQ(newest.version, "1.0");
            auto const restored = call("restore_backup", Json { { "id", ID }, { "backupId", newest.id } });
            ASSERT_TRUE(restored) << restored.error();
            // The restore puts the file under the new folder's www/save.
            EXPECT_EQ(read_text(base / "Lighthouse 2.0/www/save" / fs::path(c.file).filename()), "written since");
            // The restore's saves event comes first.
            EXPECT_EQ(journal_names().front(), "event:saves:changed");
        } else {
            // Only the library event is sent when the folder is binned with no new backup.
            EXPECT_EQ(journal_names(), std::vector<std::string> { "event:library:changed" });
        }
    }
}

class RealTrashTest : public OldFolderTest {
protected:
    RealTrashTest()
        : OldFolderTest(true)
    {
    }
    // Removes the real trash's home folder set up at static initialization.
    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(trash_home, error);
    }
};

TEST_F(RealTrashTest, TheOldFolderGoesToTheUsersTrash)
{
    auto const answer = bin();

    ASSERT_TRUE(answer) << answer.error();
    EXPECT_FALSE(fs::exists(old_folder()));
    // The trash layout keeps the moved files under Trash/files and their records under Trash/info.
    EXPECT_TRUE(fs::exists(trash_home / "Trash/files/Lighthouse 1.0/Lighthouse.exe"));
    EXPECT_TRUE(fs::exists(trash_home / "Trash/info/Lighthouse 1.0.trashinfo"));
    EXPECT_FALSE(old_folder_entry());
}

TEST_F(FolderTest, OpenFolderOpensOnlyAFolder)
{
    // There is no folder yet, so nothing is opened.
    EXPECT_EQ(call("open_folder", Json { { "id", ID } }).error(), "Veskaro doesn't know where Lighthouse is yet.");
    EXPECT_EQ(call("open_folder", Json { { "id", 404 } }).error(), not_in_library());

    auto const folder = make_game(temp.path() / "Lighthouse");
    place(ID, folder);
    // Opening works and answers null.
    EXPECT_EQ(call("open_folder", Json { { "id", ID } })->dump(), "null");
    fake.fakes.opener.fail_with("No such file or directory");
    // The opener's error goes into the message.
    EXPECT_EQ(call("open_folder", Json { { "id", ID } }).error(), "Couldn't open the folder: No such file or directory");

    // Points the game's folder at the executable file itself.
    place(ID, folder / "Lighthouse.exe");
    EXPECT_EQ(call("open_folder", Json { { "id", ID } }).error(),
        "Couldn't open the folder: " + (folder / "Lighthouse.exe").string() + " isn't a folder");
    // The opener was called twice, both times with the folder. The not-a-folder refusal happened
    // before the opener was called.
    EXPECT_EQ(fake.fakes.opener.opened(), (std::vector<std::string> { folder.string(), folder.string() }));
}

TEST_F(FolderTest, ForgetFolderClearsTheLocationOnly)
{
    place(ID, make_game(temp.path() / "Lighthouse"), "1.0");
    remember(temp.path() / "Old");

    ASSERT_EQ(call("forget_folder", Json { { "id", ID } })->dump(), "null");
    // An unknown id also answers null.
    ASSERT_EQ(call("forget_folder", Json { { "id", 404 } })->dump(), "null");

    auto const forgotten = game(ID);
    EXPECT_FALSE(forgotten->game_dir);
    EXPECT_FALSE(forgotten->launch_path);
    EXPECT_FALSE(forgotten->local_engine);
    // Forgetting clears the folder, the launch path and the engine, but keeps the installed
    // version.
    EXPECT_EQ(forgotten->installed_version, "1.0");
    // The remembered old folder is kept.
    EXPECT_EQ(old_folder_entry(), temp.path() / "Old");
    EXPECT_EQ(journal_names(),
        (std::vector<std::string> { "event:library:changed", "tray:tooltip", "event:library:changed" }));
}

}
}
