/*
 * Tests starting games from the shell: refusals before anything starts, launch files the system
 * rejects, scripts and web pages, a full session that ends with an after-playing backup, Windows
 * programs started through a wine script or a sibling script, and the running marks. PlayTest
 * shortens the process check interval to 100 ms and points the program search path at a bin folder
 * under the temporary folder, so a fake wine placed there is found. Tests read the sent events
 * from the fake desktop's journal, polling every 20 ms for up to 15 s for the session's closing
 * event, before checking the library row and the backups.
 */
#include "app_fixture.hpp"

#include "app/games/play.hpp"
#include "app/games/running_games.hpp"

#include <core/saves/backup_list.hpp>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace veskaro::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The seeded game's id, which also appears as 31 in the expected event texts.
constexpr std::int64_t ID = 31;

// This process's standard error, written to a file while it lives.
class CapturedStderr {
public:
    // Points descriptor 2 at a new file and keeps a duplicate of the old descriptor so the
    // destructor can put it back.
    explicit CapturedStderr(fs::path file)
        : m_file(std::move(file))
    {
        // Flushed first so text already buffered for the old destination does not end up in the
        // file.
        std::fflush(stderr);
        m_saved = ::dup(2);
        int const fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    // Flushes before restoring so text still buffered goes to the file, not to the restored
    // destination.
    ~CapturedStderr()
    {
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
    }
    // Copies are deleted because each copy would restore and close the same saved descriptor.
    CapturedStderr(CapturedStderr const&) = delete;
    CapturedStderr& operator=(CapturedStderr const&) = delete;

    // Whether the text has been written, waiting for it a while.
    bool holds(std::string_view text) const
    {
        // Rereads the whole file every 20 ms for up to 15 s, since the text may be written by work
        // that finishes after the call that started it.
        for (auto waited = 0ms; waited < 15s; waited += 20ms) {
            std::ifstream in(m_file);
            if (std::string(std::istreambuf_iterator<char>(in), {}).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

private:
    fs::path m_file;
    // Duplicate of the original standard error, open for the object's lifetime.
    int m_saved;
};

class PlayTest : public ShellTest {
protected:
    PlayTest() = default;
    explicit PlayTest(std::function<void(SetupOptions&)> const& change)
        : ShellTest(change)
    {
    }

    void SetUp() override
    {
        ShellTest::SetUp();
        // A short check interval lets the end of a session be noticed quickly.
        app().state.play.check_interval = 100ms;
        // Programs such as wine are looked up in this folder, so a test controls whether one
        // exists by writing it into bin.
        app().state.play.search_path = (temp.path() / "bin").string();
        seed_game(ID, "Moon Farm");
    }

    // Folder the launch files go under; its name matches the seeded title.
    fs::path game_dir() const { return temp.path() / "Moon Farm"; }

    // Creates the parent folders, writes the bytes, and when executable is set gives the owner
    // read, write and execute; the path is returned so calls can nest inside locate.
    fs::path write(fs::path const& path, std::string_view bytes, bool executable = false)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        if (executable)
            fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    // Stores the folder, launch file and engine in the library row, where play reads them.
    void locate(fs::path const& launch, LocalEngine engine = LocalEngine::Unknown)
    {
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        ASSERT_TRUE(set_game_location(library->database(), ID, GameLocation { game_dir(), launch, engine }));
    }

    // The events sent so far, tray rebuilds left out.
    std::vector<std::string> events()
    {
        // Keeps only journal lines starting with the six-character "event:" prefix and strips it,
        // leaving the name, a space and the payload.
        std::vector<std::string> sent;
        for (auto& line : fake.journal.lines()) {
            if (line.starts_with("event:"))
                sent.push_back(line.substr(6));
        }
        return sent;
    }

    // Waits until the session's last event arrived.
    bool wait_for_session_end(std::string_view last_event = "library:changed null")
    {
        for (auto waited = 0ms; waited < 15s; waited += 20ms) {
            auto const sent = events();
            // The last event must come after a game:session event, so a library change sent when
            // play starts does not count as the end.
            auto const session = std::ranges::find_if(sent, [](std::string const& line) { return line.starts_with("game:session"); });
            if (session != sent.end() && std::find(session, sent.end(), std::string(last_event)) != sent.end())
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // After a refused start nothing may be marked running, no event may be sent and no session may
    // be counted.
    void expect_not_running_and_nothing_sent()
    {
        EXPECT_FALSE(is_game_running(app().state, ID));
        EXPECT_TRUE(events().empty());
        EXPECT_EQ(game(ID)->sessions, 0);
    }
};

TEST_F(PlayTest, RefusesGamesItCannotStart)
{
    // The refusals come in order: an unknown id, a game with no location, then a launch file that
    // no longer exists, named in the message.
    EXPECT_EQ(play_game(app(), 999).error(), "That game isn't in your library.");
    EXPECT_EQ(play_game(app(), ID).error(), "Veskaro doesn't know where Moon Farm is yet. Locate its folder first.");
    auto const gone = game_dir() / "Gone.sh";
    // The folder exists but the launch file does not, which gives the third message.
    fs::create_directories(game_dir());
    locate(gone);
    EXPECT_EQ(play_game(app(), ID).error(), "Moon Farm isn't where it was (" + gone.string() + "). Locate its folder again.");
    expect_not_running_and_nothing_sent();
}

TEST_F(PlayTest, ALaunchFileTheSystemRefusesLeavesNothingBehind)
{
    struct Case {
        std::string launch;
        std::string bytes;
        bool executable;
        std::string reason;
    };
    // One script without its execute bit, one executable file that is not a program, and a Windows
    // program with no wine on the search path.
    Case const cases[] = {
        { "Game.x86", "#!/bin/sh\n", false, "Permission denied" },
        { "Game.x86_64", "not a program", true, "Exec format error" },
        { "Windows.exe", "MZ", false, "Windows games need Wine, which isn't installed" },
    };
    for (auto const& c : cases) {
        locate(write(game_dir() / c.launch, c.bytes, c.executable));
        EXPECT_EQ(call("play", Json { { "id", ID } }).error(), "Couldn't start Moon Farm: " + c.reason) << c.launch;
        expect_not_running_and_nothing_sent();
    }
}

TEST_F(PlayTest, ScriptsStartWhateverTheirModeAndFoldersWhoseNameIsNotText)
{
    struct Case {
        std::string name;
        fs::path folder;
        std::string launch;
    };
    // A script runs without its execute bit, and a folder whose name holds a byte that is not
    // valid text still serves as its working directory.
    Case const cases[] = {
        { "a script without its execute bit", game_dir(), "OnlySh.sh" },
        { "a folder whose name is not valid text", temp.path() / "Acc-2-\xe9", "start.sh" },
    };
    for (auto const& c : cases) {
        // Cleared so wait_for_session_end looks only at this case's events.
        fake.journal.clear();
        // The script writes played.txt in its working directory, so the file's presence proves it
        // ran in the given folder.
        auto const launch = write(c.folder / c.launch, "echo played > played.txt\n");
        {
            auto library = lock_library(app().state);
            ASSERT_TRUE(library);
            ASSERT_TRUE(set_game_location(library->database(), ID, GameLocation { c.folder, launch, LocalEngine::Unknown }));
        }
        auto const played = play_game(app(), ID);
        ASSERT_TRUE(played) << c.name << ": " << played.error();
        ASSERT_TRUE(wait_for_session_end()) << c.name;
        EXPECT_TRUE(fs::exists(c.folder / "played.txt")) << c.name;
    }
    // One session per case.
    EXPECT_EQ(game(ID)->sessions, 2);
}

TEST_F(PlayTest, AnHtmlGameIsOpenedAndCountedAtOnce)
{
    auto const page = write(game_dir() / "index.html", "<html>");
    // A page located as Html is handed to the desktop's opener instead of being run as a process.
    locate(page, LocalEngine::Html);
    {
        auto library = lock_library(app().state);
        // A prior session of 50 seconds; opening the page below adds a session but no playtime.
        ASSERT_TRUE(add_play_session(library->database(), ID, 50));
    }
    ASSERT_EQ(call("play", Json { { "id", ID } }), platform::CommandResult(Json(nullptr)));
    EXPECT_EQ(fake.fakes.opener.opened(), std::vector<std::string> { page.string() });
    // A page gives only the library change: no running or session events, and the game is never
    // marked running.
    EXPECT_EQ(events(), std::vector<std::string> { "library:changed null" });
    EXPECT_EQ(game(ID)->sessions, 2);
    EXPECT_EQ(game(ID)->playtime_secs, 50);
    EXPECT_FALSE(is_game_running(app().state, ID));

    fake.journal.clear();
    // When the opener fails, its message is returned as is and no session is counted.
    fake.fakes.opener.fail_with("no application can open it");
    EXPECT_EQ(play_game(app(), ID).error(), "no application can open it");
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(game(ID)->sessions, 2);
}

// A launcher that starts the real game from the folder and exits: the session lasts while the
// game runs, and its end is told in order, with the after-playing backup last.
TEST_F(PlayTest, ARealSessionFromLauncherToBackup)
{
    fs::create_directories(game_dir() / "bin");
    // A private copy of sleep in the game folder; the launcher starts it in the background and
    // exits at once, so the session must last as long as that game process, not the launcher.
    fs::copy_file("/bin/sleep", game_dir() / "bin/sleep");
    auto const launcher = write(game_dir() / "start.sh", "#!/bin/sh\n./bin/sleep 1.2 &\n", true);
    // A save file gives the after-playing backup something to copy.
    write(game_dir() / "save/file1.rmmzsave", "progress");
    locate(launcher, LocalEngine::RpgMakerMz);

    ASSERT_EQ(call("play", Json { { "id", ID } }), platform::CommandResult(Json(nullptr)));
    EXPECT_TRUE(is_game_running(app().state, ID));
    // A second play while the first is still running is refused.
    EXPECT_EQ(call("play", Json { { "id", ID } }).error(), "Moon Farm is already running.");

    ASSERT_TRUE(wait_for_session_end("saves:changed 31"));
    auto const sent = events();
    // Six events in this order: running, library change, stopped, the session with its seconds,
    // library change, then the saves change from the backup.
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0], R"(game:running {"id":31,"running":true})");
    EXPECT_EQ(sent[1], "library:changed null");
    EXPECT_EQ(sent[2], R"(game:running {"id":31,"running":false})");
    auto const session = Json::parse(sent[3].substr(sent[3].find(' ') + 1));
    EXPECT_EQ(session["id"], ID);
    EXPECT_EQ(session["title"], "Moon Farm");
    // Sleeping 1.2 s makes the session last at least one whole second.
    EXPECT_GE(session["secs"].get<std::int64_t>(), 1);
    EXPECT_EQ(sent[4], "library:changed null");
    EXPECT_EQ(sent[5], "saves:changed 31");

    EXPECT_FALSE(is_game_running(app().state, ID));
    auto const played = game(ID);
    EXPECT_EQ(played->sessions, 1);
    // Playtime equals the session's seconds because this is the game's first session.
    EXPECT_EQ(played->playtime_secs, session["secs"].get<std::int64_t>());
    EXPECT_TRUE(played->last_played.has_value());
    auto const backups = list_backups(app().state.vault_dir, ID);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].reason, BackupReason::AfterPlaying);

    // Played again with the same saves: no new backup, so no "saves:changed".
    fake.journal.clear();
    ASSERT_TRUE(play_game(app(), ID));
    ASSERT_TRUE(wait_for_session_end());
    // The program's end waits for the work under way, the session's backup among it.
    shell.on_exit();
    // The last event is the library change, with no saves change, and there is still one backup.
    EXPECT_EQ(events().back(), "library:changed null");
    EXPECT_EQ(list_backups(app().state.vault_dir, ID).size(), 1u);
}

// The user is not told when the after-playing backup fails; a report should still be able to say why.
TEST_F(PlayTest, AFailedAfterPlayingBackupIsOneLineOnStandardError)
{
    write(game_dir() / "save/file1.rmmzsave", "progress");
    locate(write(game_dir() / "start.sh", "#!/bin/sh\n", true), LocalEngine::RpgMakerMz);
    // A plain file at the vault's folder path makes the backup fail.
    write(app().state.vault_dir, "a file where the vault's folder belongs");
    // Capture starts before play so the background backup's line lands in the file.
    CapturedStderr const captured(temp.path() / "stderr.txt");
    ASSERT_TRUE(play_game(app(), ID));
    EXPECT_TRUE(captured.holds("Veskaro: the after-playing backup failed for game 31: "));
}

// Without a Wine prefix at start, the saves fall back to "no-appdata"; Wine makes the prefix when a
// Windows game first starts, so one made between two sessions is where the saves view and the
// next after-playing backup look.
class PrefixPlayTest : public PlayTest {
protected:
    // Sets a home under the temporary folder and a login name, which together decide the wine
    // prefix path.
    PrefixPlayTest()
        : PlayTest([this](SetupOptions& options) { options.environment.roots = { .home = (temp.path() / "home").string(), .login = "player" }; })
    {
    }

    fs::path home() const { return temp.path() / "home"; }

    // Asks the saves command for the game's view and returns its last location; a failed call
    // falls back to a view with one empty location, so the size check fails instead of the test
    // crashing.
    Json appdata_location()
    {
        auto const answer = call("saves", Json { { "id", ID } });
        EXPECT_TRUE(answer);
        auto const view = answer ? Json::parse(answer->dump()) : Json { { "locations", Json::array({ Json() }) } };
        EXPECT_EQ(view["locations"].size(), 2u);
        return view["locations"].back();
    }

    // The backup that the session's end took.
    Backup play_and_back_up()
    {
        // Backups are listed before playing so the new one can be found by difference; when none
        // appears, a failure is added and an empty Backup is returned.
        auto const before = list_backups(app().state.vault_dir, ID);
        fake.journal.clear();
        EXPECT_TRUE(play_game(app(), ID));
        EXPECT_TRUE(wait_for_session_end("saves:changed 31"));
        for (auto& backup : list_backups(app().state.vault_dir, ID)) {
            if (std::ranges::find(before, backup) == before.end())
                return backup;
        }
        ADD_FAILURE() << "no new backup";
        return {};
    }
};

TEST_F(PrefixPlayTest, APrefixMadeBetweenTwoSessionsHoldsTheNextBackup)
{
    // The options file names the save directory, which the appdata location ends with.
    write(game_dir() / "game/options.rpy", "define config.save_directory = \"MoonFarm-1\"\n");
    write(game_dir() / "game/saves/1-1-LT1.save", "in the game's folder");
    locate(write(game_dir() / "start.sh", "#!/bin/sh\n", true), LocalEngine::RenPy);

    // With no prefix yet, the appdata location sits under the data folder's no-appdata path, and
    // the first backup holds only the save in the game's folder.
    EXPECT_EQ(appdata_location()["path"], (data_dir() / "no-appdata/AppData/Roaming/RenPy/MoonFarm-1").string());
    EXPECT_EQ(play_and_back_up().files, 1u);

    // Built from the home and login set in the constructor.
    auto const prefix_saves = home() / ".wine/drive_c/users/player/AppData/Roaming/RenPy/MoonFarm-1";
    // Writing a save here creates the prefix between the two sessions.
    write(prefix_saves / "1-2-LT1.save", "saved under Wine");
    auto const location = appdata_location();
    EXPECT_EQ(location["path"], prefix_saves.string());
    EXPECT_EQ(location["exists"], true);

    // The second backup holds both saves, and its second source is the prefix folder.
    auto const second = play_and_back_up();
    EXPECT_EQ(second.files, 2u);
    ASSERT_EQ(second.sources.size(), 2u);
    EXPECT_EQ(second.sources[1].place, (Place { place::System { prefix_saves } }));
}

TEST_F(PlayTest, AWindowsProgramStartsItsScriptTwinOrWine)
{
    // A fake wine that writes its first argument to started.txt in its working directory.
    write(temp.path() / "bin/wine", "#!/bin/sh\necho \"wine $1\" > \"$PWD/started.txt\"\n", true);
    auto const exe = write(game_dir() / "Game.exe", "MZ");
    locate(exe);
    ASSERT_TRUE(play_game(app(), ID));
    ASSERT_TRUE(wait_for_session_end());
    std::ifstream wine_log(game_dir() / "started.txt");
    // wine received the full exe path and ran in the game's folder.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(wine_log), {}), "wine " + exe.string() + "\n");

    // With a Ren'Py script beside it, the script runs, through the shell, without its execute bit.
    write(game_dir() / "Game.sh", "echo twin > \"$PWD/started.txt\"\n");
    // Cleared so the wait looks only at the second session.
    fake.journal.clear();
    ASSERT_TRUE(play_game(app(), ID));
    ASSERT_TRUE(wait_for_session_end());
    std::ifstream twin_log(game_dir() / "started.txt");
    // The sibling script ran instead of wine and overwrote started.txt.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(twin_log), {}), "twin\n");
    EXPECT_EQ(game(ID)->sessions, 2);
}

TEST_F(PlayTest, RunningMarksAreTakenOnce)
{
    // Marking works as a test-and-set: a second mark of the same id fails.
    EXPECT_TRUE(mark_game_running(app().state, 5));
    EXPECT_FALSE(mark_game_running(app().state, 5));
    EXPECT_TRUE(is_game_running(app().state, 5));
    mark_game_stopped(app().state, 5);
    // Stopping an id that is already stopped is allowed.
    mark_game_stopped(app().state, 5);
    EXPECT_FALSE(is_game_running(app().state, 5));
}

}
}
