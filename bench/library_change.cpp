// What the back end does for one change of a game at 50,000 games (a rating, the notes, a version
// marked played, in turn): the write, the tray's counts and the page's new `library` answer.
// Against a bare loop of sqlite3_step over every row, the two in turns, run by run. The whole
// change should show within 150 ms; the back end's share is printed beside that.

#include "library_fixture.hpp"

#include "core/store/card.hpp"
#include "core/store/store.hpp"


#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int game_count = 50000;
constexpr int runs = 15;
constexpr double goal_ms = 150;

}

int main()
{
    using namespace veskaro;
    auto library = bench::make_bench_library(game_count);
    int run = 0;
    bool failed = false;
    // Each part's share of the timed changes, to show where the time goes.
    std::vector<double> writes, tray_reads, card_reads;
    auto const since = [](std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    auto const change = [&] {
        std::int64_t const id = 100001 + (run * 7717) % game_count;
        auto const start = std::chrono::steady_clock::now();
        DbResult<void> written;
        switch (run % 3) {
        case 0:
            written = set_game_rating(library.db, id, static_cast<std::uint8_t>(1 + run % 5));
            break;
        case 1:
            written = set_game_notes(library.db, id, "note " + std::to_string(run));
            break;
        default:
            written = set_played_version(library.db, id, "0." + std::to_string(run % 13) + ".1");
            break;
        }
        ++run;
        writes.push_back(since(start));
        auto const tray_start = std::chrono::steady_clock::now();
        auto const counts = standing_counts(library.db);
        tray_reads.push_back(since(tray_start));
        auto const cards_start = std::chrono::steady_clock::now();
        auto const cards = library_cards_json(library.db, nullptr);
        card_reads.push_back(since(cards_start));
        failed = failed || !written || !counts || !cards;
    };
    auto const bare = [&] { failed = failed || veskaro::bench::bare_step(library.db) != game_count; };
    change();
    bare();
    writes.clear();
    tray_reads.clear();
    card_reads.clear();
    auto const paired = bench::paired_seconds(runs, change, bare);
    if (failed) {
        std::printf("a change to the library of %d games failed\n", game_count);
        return 1;
    }
    std::printf("one change at %d games: the write, the tray's counts, the library's cards\n", game_count);
    double const ratio = bench::print_paired(paired, "change", "bare sqlite3_step");
    for (auto const& [name, times] : { std::pair { "  the write", &writes }, { "  the tray's counts", &tray_reads }, { "  the cards", &card_reads } }) {
        auto const part = bench::spread_of(*times);
        std::printf("%-28s min %9.3f ms  median %9.3f ms  max %9.3f ms\n", name, part.min * 1e3, part.median * 1e3, part.max * 1e3);
    }
    double const median_ms = bench::spread_of(paired.a).median * 1e3;
    std::printf("median ratio %.2f; the back end's share %.1f ms of the %.0f ms a change may take to show\n", ratio,
        median_ms, goal_ms);
    return 0;
}
