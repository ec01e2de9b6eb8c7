// Times the folder walk with engine detection over a generated tree of 400 game folders (a mix
// of engines, about 50 files each) and compares it with `find <tree> -maxdepth 4` over the same
// tree. The walk should stay within three times find's time.

#include "bench/game_tree.hpp"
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

using veskaro::bench::make_game;

constexpr int game_count = 400;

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
