#pragma once

// Helpers shared by the benchmarks: a scratch folder, generated files, running a system tool, and
// two sides timed in turns with their ratio pair by pair.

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

namespace veskaro::bench {

namespace fs = std::filesystem;

inline fs::path make_scratch_folder()
{
    auto pattern = (fs::temp_directory_path() / "veskaro-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

// A file of `size` bytes that differ from file to file, so no layer can share them.
inline void write_bytes(fs::path const& path, std::size_t size, unsigned seed)
{
    fs::create_directories(path.parent_path());
    std::string bytes(size, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs a program found on PATH with its output discarded and waits for it.
inline void run_program(std::vector<std::string> arguments)
{
    pid_t const pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// Seconds `work` takes, with `reset` run untimed after it.
inline double timed_seconds(std::function<void()> const& work, std::function<void()> const& reset)
{
    auto const start = std::chrono::steady_clock::now();
    work();
    double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    reset();
    return seconds;
}

// The shortest of `runs` timings of `work`; `reset` runs untimed after each.
inline double best_seconds(int runs, std::function<void()> const& work, std::function<void()> const& reset = [] {})
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, timed_seconds(work, reset));
    return best;
}

// The timings of two sides measured in turns, run by run, so a change in the machine's speed
// (other work starting or stopping) falls on both alike.
struct Paired {
    std::vector<double> a;
    std::vector<double> b;
};

// `runs` timings of each side; the side that goes first swaps from pair to pair, so neither
// always follows the other's traces in the caches.
inline Paired paired_seconds(int runs, std::function<void()> const& a, std::function<void()> const& b,
    std::function<void()> const& reset_a = [] {}, std::function<void()> const& reset_b = [] {})
{
    Paired paired;
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            paired.a.push_back(timed_seconds(a, reset_a));
            paired.b.push_back(timed_seconds(b, reset_b));
        } else {
            paired.b.push_back(timed_seconds(b, reset_b));
            paired.a.push_back(timed_seconds(a, reset_a));
        }
    }
    return paired;
}

struct Spread {
    double min = 0, median = 0, max = 0;
};

inline Spread spread_of(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::ranges::sort(values);
    auto const n = values.size();
    double const median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return { values.front(), median, values.back() };
}

// Prints each side's milliseconds and the ratio a / b of each pair, as min / median / max, and
// answers the median ratio.
inline double print_paired(Paired const& paired, char const* a_name, char const* b_name)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < paired.a.size() && i < paired.b.size(); ++i)
        ratios.push_back(paired.b[i] > 0 ? paired.a[i] / paired.b[i] : 0);
    auto const a = spread_of(paired.a);
    auto const b = spread_of(paired.b);
    auto const ratio = spread_of(ratios);
    std::printf("%-28s min %9.3f ms  median %9.3f ms  max %9.3f ms\n", a_name, a.min * 1e3, a.median * 1e3, a.max * 1e3);
    std::printf("%-28s min %9.3f ms  median %9.3f ms  max %9.3f ms\n", b_name, b.min * 1e3, b.median * 1e3, b.max * 1e3);
    std::printf("%-28s min %9.2f     median %9.2f     max %9.2f     (%zu pairs in turns)\n", "ratio, pair by pair", ratio.min,
        ratio.median, ratio.max, ratios.size());
    return ratio.median;
}

}
