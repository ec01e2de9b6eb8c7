/*
 * Checks launch_command, which picks what to execute for a game file, and spawn_game_process,
 * which starts it in the game's folder. A Windows program runs through a native twin beside it
 * when one exists. Otherwise it runs through the first executable wine on the search path. A
 * script always runs through /bin/sh. A refusal comes back as text. The spawn tests poll has_ended
 * every 10 ms until the child exits.
 */
#include "core/play/game_process.hpp"
#include "core/play/launch_command.hpp"

#include "play_testing.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace veskaro;
using namespace std::chrono_literals;
using veskaro::testing::GameFolder;
using veskaro::testing::read_text;

TEST(LaunchCommand, WindowsProgramsTakeTheirNativeTwinElseWine)
{
    GameFolder game;
    auto const bin = game / "bin";
    game.write("bin/wine", "#!/bin/sh\n", true);
    game.write("bin/not-wine/wine", "not executable");
    // The search path holds a folder whose wine is not executable, then a relative entry, then the
    // folder with a usable wine, which must be the one found.
    auto const path = (game / "bin/not-wine").string() + ":relative:" + bin.string();

    auto const renpy = game.write("renpy/Game.exe", "");
    auto const script = game.write("renpy/Game.sh", "");
    // A .sh file with the same stem is run through the shell.
    EXPECT_EQ(launch_command(renpy, path), (LaunchCommand { "/bin/sh", { script.string() } }));

    auto const unity = game.write("unity/Game.EXE", "");
    auto const binary = game.write("unity/Game.x86_64", "", true);
    game.write("unity/Game.x86", "", true);
    // The extension matches in any letter case, and the .x86_64 twin is chosen over the .x86 one.
    EXPECT_EQ(launch_command(unity, path), (LaunchCommand { binary, {} }));

    auto const thirty_two = game.write("x86/Game.exe", "");
    auto const x86 = game.write("x86/Game.x86", "", true);
    EXPECT_EQ(launch_command(thirty_two, path), (LaunchCommand { x86, {} }));

    // A binary twin must be executable; without one Wine runs the program.
    auto const windows = game.write("win/Game.exe", "");
    game.write("win/Game.x86_64", "");
    // A script with another stem is no twin.
    game.write("win/Other.sh", "");
    EXPECT_EQ(launch_command(windows, path), (LaunchCommand { bin / "wine", { windows.string() } }));
    EXPECT_EQ(launch_command(windows, ""), std::unexpected(std::string(NO_WINE_TEXT)));
    // Relative entries on the search path are not used, so no wine is found.
    EXPECT_EQ(launch_command(windows, "relative:bin"), std::unexpected(std::string(NO_WINE_TEXT)));

    // A native launcher runs as it is, but a script always through the shell, whatever its mode.
    auto const native = game.write("linux/Game.x86_64", "", true);
    EXPECT_EQ(launch_command(native, ""), (LaunchCommand { native, {} }));
    for (auto const* name : { "linux/Game.sh", "linux/Upper.SH", "linux/Executable.sh" }) {
        // Only the last script is executable, and it still runs through /bin/sh.
        auto const script = game.write(name, "", std::string_view(name).starts_with("linux/Executable"));
        EXPECT_EQ(launch_command(script, ""), (LaunchCommand { "/bin/sh", { script.string() } })) << name;
    }
}

TEST(SpawnGameProcess, AScriptWithoutItsExecuteBitStarts)
{
    GameFolder game;
    auto const launch = game.write("OnlySh.sh", "pwd > cwd.txt\n");
    auto child = spawn_game_process(launch, game.root(), { .search_path = "" });
    ASSERT_TRUE(child.has_value()) << child.error();
    while (!(*child)->has_ended())
        std::this_thread::sleep_for(10ms);
    // The script ran with the game folder as its working folder.
    EXPECT_EQ(read_text(game / "cwd.txt"), game.root().string() + "\n");
}

TEST(SpawnGameProcess, StartsInTheGamesFolderWithoutInheritedDescriptors)
{
    GameFolder game;
    // A descriptor that a careless spawn would hand over: not close-on-exec.
    int const open_fd = ::open("/dev/null", O_RDONLY);
    // Descriptors 0 to 2 are the standard streams, so the new one is at least 3.
    ASSERT_GE(open_fd, 3);
    auto const launch = game.write("start.sh",
        "#!/bin/sh\npwd > cwd.txt\nif [ -e /proc/self/fd/" + std::to_string(open_fd) + " ]; then echo open; else echo closed; fi > fd.txt\n", true);
    auto child = spawn_game_process(launch, game.root());
    ::close(open_fd);
    ASSERT_TRUE(child.has_value()) << child.error();
    while (!(*child)->has_ended())
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE((*child)->has_ended());
    EXPECT_EQ(read_text(game / "cwd.txt"), game.root().string() + "\n");
    // The script saw no open descriptor with that number.
    EXPECT_EQ(read_text(game / "fd.txt"), "closed\n");
}

TEST(SpawnGameProcess, RunsAWindowsProgramThroughWineWithTheEnvironment)
{
    GameFolder game;
    // The fake wine writes its argument count, its first argument and the variable into wine.txt
    // beside the program.
    game.write("bin/wine", "#!/bin/sh\necho \"$# $1 $VESKARO_PLAY_TEST\" > \"$(dirname \"$1\")/wine.txt\"\n", true);
    auto const exe = game.write("Game/Game.exe", "MZ");
    ::setenv("VESKARO_PLAY_TEST", "passed on", 1);
    auto child = spawn_game_process(exe, game / "Game", { .search_path = (game / "bin").string() });
    ASSERT_TRUE(child.has_value()) << child.error();
    while (!(*child)->has_ended())
        std::this_thread::sleep_for(10ms);
    ::unsetenv("VESKARO_PLAY_TEST");
    // Exactly one argument, the program path, reached wine, along with the variable.
    EXPECT_EQ(read_text(game / "Game/wine.txt"), "1 " + exe.string() + " passed on\n");
}

TEST(SpawnGameProcess, RefusalsCarryTheSystemsText)
{
    GameFolder game;
    struct Case {
        std::string_view name;
        std::filesystem::path launch;
        std::string error;
    };
    // Each refusal must carry the system's message. The cases are a non-script without the execute
    // bit, an executable that has no interpreter line and is no program, a missing file, and a
    // Windows program with an empty search path.
    Case const cases[] = {
        { "not executable", game.write("plain.x86_64", "#!/bin/sh\n"), "Permission denied" },
        { "no interpreter line", game.write("noise.bin", "just text", true), "Exec format error" },
        { "gone", game / "missing.x86_64", "No such file or directory" },
        { "a Windows program without Wine", game.write("Game.exe", "MZ"), NO_WINE_TEXT },
    };
    for (auto const& c : cases) {
        auto const child = spawn_game_process(c.launch, game.root(), { .search_path = "" });
        ASSERT_FALSE(child.has_value()) << c.name;
        EXPECT_EQ(child.error(), c.error) << c.name;
    }
}
