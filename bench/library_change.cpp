// What the back end does for one change of a game at 50,000 games (a rating, the notes, a version
// marked played, in turn): the write, the game's card sent with the notice, and the tray's counts.
// Against a bare loop of sqlite3_step over every row, the two in turns, run by run. The whole
// change should show within 150 ms; the back end's share is printed beside that. A whole
// `library` answer, what a notice without a card costs the page, is timed apart after each change.

#include "library_fixture.hpp"

#include "core/store/card.hpp"
#include "core/store/store.hpp"


#include <nlohmann/json.hpp>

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
    std::vector<double> writes, game_cards, tray_reads, card_reads;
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
        auto const card_start = std::chrono::steady_clock::now();
        auto game = get_game(library.db, id);
        auto const card = game && *game ? card_json(game_card(std::move(**game))).dump() : std::string();
        game_cards.push_back(since(card_start));
        auto const tray_start = std::chrono::steady_clock::now();
        auto const counts = standing_counts(library.db);
        tray_reads.push_back(since(tray_start));
        failed = failed || !written || card.empty() || !counts;
    };
    auto const whole_read = [&] {
        auto const cards_start = std::chrono::steady_clock::now();
        auto const cards = library_cards_json(library.db, nullptr);
        card_reads.push_back(since(cards_start));
        failed = failed || !cards;
    };
    auto const bare = [&] { failed = failed || veskaro::bench::bare_step(library.db) != game_count; };
    change();
    whole_read();
    bare();
    for (auto* times : { &writes, &game_cards, &tray_reads, &card_reads })
        times->clear();
    auto const paired = bench::paired_seconds(runs, change, bare, whole_read);
    if (failed) {
        std::printf("a change to the library of %d games failed\n", game_count);
        return 1;
    }
    std::printf("one change at %d games: the write, the game's card, the tray's counts\n", game_count);
    double const ratio = bench::print_paired(paired, "change", "bare sqlite3_step");
    for (auto const& [name, times] : { std::pair { "  the write", &writes }, { "  the game's card", &game_cards }, { "  the tray's counts", &tray_reads },
             { "apart: a whole library read", &card_reads } }) {
        auto const part = bench::spread_of(*times);
        std::printf("%-28s min %9.3f ms  median %9.3f ms  max %9.3f ms\n", name, part.min * 1e3, part.median * 1e3, part.max * 1e3);
    }
    double const median_ms = bench::spread_of(paired.a).median * 1e3;
    std::printf("median ratio %.2f; the back end's share %.1f ms of the %.0f ms a change may take to show\n", ratio,
        median_ms, goal_ms);
    return 0;
}
