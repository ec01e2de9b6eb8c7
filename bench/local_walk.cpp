// Times the folder walk with engine detection over a generated tree of 400 game folders (a mix
// of engines, about 50 files each) and compares it with `find <tree> -maxdepth 4` over the same
// tree. The walk should stay within three times find's time.

#include "core/scan/folder_scan.hpp"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int game_count = 400;
constexpr int files_per_game = 50;

void touch(fs::path const& path, std::size_t size = 0)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    if (size > 0)
        out << std::string(size, 'x');
}

// The engine's own files, then filler assets until the game holds about 50 files.
void make_game(fs::path const& folder, int n)
{
    auto const name = "Title" + std::to_string(n);
    std::vector<fs::path> assets;
    switch (n % 9) {
    case 0: // Ren'Py
        touch(folder / (name + ".exe"), 100);
        touch(folder / (name + "-32.exe"), 100);
        touch(folder / (name + ".py"));
        touch(folder / "renpy/__init__.py");
        touch(folder / "lib/py3-windows-x86_64/python.exe");
        assets = { folder / "game/images", folder / "game/audio", folder / "renpy/common" };
        break;
    case 1: // RPG Maker MV
        touch(folder / "Game.exe", 100);
        touch(folder / "nwjc.exe");
        touch(folder / "www/js/rpg_core.js");
        assets = { folder / "www/img/pictures", folder / "www/audio/bgm", folder / "www/data" };
        break;
    case 2: // RPG Maker MZ
        touch(folder / "Game.exe", 100);
        touch(folder / "js/rmmz_core.js");
        assets = { folder / "img/pictures", folder / "audio/se", folder / "data" };
        break;
    case 3: // VX Ace
        touch(folder / "Game.exe", 100);
        touch(folder / "Game.ini");
        touch(folder / "Data/Map001.rvdata2");
        assets = { folder / "Graphics/Pictures", folder / "Audio/BGM" };
        break;
    case 4: // Unity
        touch(folder / (name + ".exe"), 100);
        touch(folder / "UnityCrashHandler64.exe");
        assets = { folder / (name + "_Data/StreamingAssets"), folder / (name + "_Data/Managed") };
        break;
    case 5: // Unreal
        touch(folder / (name + ".exe"), 100);
        assets = { folder / "Engine/Binaries", folder / (name + "/Content/Paks") };
        break;
    case 6: // Godot
        touch(folder / (name + ".exe"), 100);
        touch(folder / (name + ".pck"));
        assets = { folder / "licenses" };
        break;
    case 7: // Wolf RPG
        touch(folder / "Game.exe", 100);
        touch(folder / "Data.wolf");
        assets = { folder / "Save", folder / "Data/BasicData" };
        break;
    default: // HTML
        touch(folder / "index.html");
        assets = { folder / "js", folder / "images/scenes", folder / "audio" };
        break;
    }
    for (int i = 0; i < files_per_game - 5; ++i)
        touch(assets[static_cast<std::size_t>(i) % assets.size()] / ("asset" + std::to_string(i) + ".dat"));
}

// Most games sit directly in the tree; every tenth is wrapped in a lone folder the way archives
// unpack, and a few are grouped in collections walked at depth two.
fs::path make_tree()
{
    auto pattern = (fs::temp_directory_path() / "veskaro-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    fs::path const root = pattern;
    for (int n = 0; n < game_count; ++n) {
        auto const name = "Game " + std::to_string(n) + " v0." + std::to_string(n % 7);
        if (n % 10 == 0)
            make_game(root / name / ("Title" + std::to_string(n)), n);
        else if (n % 25 == 1)
            make_game(root / ("Collection " + std::to_string(n / 100)) / name, n);
        else
            make_game(root / name, n);
    }
    return root;
}

fs::path const& tree()
{
    static fs::path const root = make_tree();
    return root;
}

void run_find()
{
    pid_t const pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        execlp("find", "find", tree().c_str(), "-maxdepth", "4", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

void run_walk()
{
    auto scan = veskaro::scan_one_folder(tree());
    benchmark::DoNotOptimize(scan);
}

void BM_Walk(benchmark::State& state)
{
    for (auto _ : state)
        run_walk();
}
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond);

void BM_Find(benchmark::State& state)
{
    for (auto _ : state)
        run_find();
}
BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond);

double best_seconds(std::function<void()> const& work)
{
    double best = 1e9;
    for (int i = 0; i < 7; ++i) {
        auto const start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}

int main(int argc, char** argv)
{
    auto const found = veskaro::scan_one_folder(tree()).found.size();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    double const walk = best_seconds(run_walk);
    double const find = best_seconds(run_find);
    std::printf("games found: %zu of %d\n", found, game_count);
    std::printf("walk %.2f ms, find -maxdepth 4 %.2f ms, ratio %.2f (target at most 3)\n", walk * 1e3, find * 1e3, walk / find);
    std::error_code ec;
    fs::remove_all(tree(), ec);
    return 0;
}
