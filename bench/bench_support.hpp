#pragma once

// Helpers shared by the save-vault benchmarks: a scratch folder, generated files, running a
// system tool, and the best of several timed runs.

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

// The shortest of `runs` timings of `work`; `reset` runs untimed after each.
inline double best_seconds(int runs, std::function<void()> const& work, std::function<void()> const& reset = [] {})
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        auto const start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        reset();
    }
    return best;
}

}
