// Reading a library and writing its cards as JSON in list order, against a bare loop of
// sqlite3_step over the same rows as they are stored. The two run in turns, run by run; prints
// each one's times and their ratio pair by pair, against the goal of at most 2, at 5,000 and at
// 50,000 games.

#include "library_fixture.hpp"

#include "base/freed_memory.hpp"
#include "core/store/card.hpp"

#include <sys/resource.h>

#include <cstdio>
#include <string>

namespace {

constexpr int runs = 15;
constexpr double goal = 2.0;

// Minor page faults so far; fresh memory is what makes large outputs slow on some machines.
long page_faults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

bool measure(int game_count)
{
    auto library = veskaro::bench::make_bench_library(game_count);
    std::size_t bytes = 0;
    bool failed = false;
    auto const cards = [&] {
        auto const json = veskaro::library_cards_json(library.db, [](std::int64_t id) { return id % 50 == 0; });
        failed = failed || !json;
        bytes = json ? json->size() : 0;
    };
    auto const bare = [&] { failed = failed || veskaro::bench::bare_step(library.db) != game_count; };
    // One untimed run of each, so both find the file in the page cache.
    cards();
    bare();
    auto const faults_before = page_faults();
    auto const paired = veskaro::bench::paired_seconds(runs, cards, bare);
    auto const faults = static_cast<double>(page_faults() - faults_before) / (2 * runs);
    if (failed) {
        std::printf("reading the library of %d games failed\n", game_count);
        return false;
    }
    std::printf("library of %d games, %zu bytes of cards, %.0f page faults a run\n", game_count, bytes, faults);
    double const ratio = veskaro::bench::print_paired(paired, "read and write as cards", "bare sqlite3_step");
    std::printf("median ratio %.2f (goal <= %.1f: %s)\n\n", ratio, goal, ratio <= goal ? "met" : "NOT met");
    return true;
}

}

int main()
{
    // Memory is kept and reused as the program keeps it.
    veskaro::keep_freed_memory_until_trimmed();
    bool const measured = measure(5000) && measure(50000);
    return measured ? 0 : 1;
}
