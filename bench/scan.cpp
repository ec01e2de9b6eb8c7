// A folder scan of 400 generated game folders (a mix of engines, about 50 files each) against a
// fake forum on 127.0.0.1 that answers at once. Every tenth folder is a second version of the
// game before it (its query is answered from the scan's cache), every thirteenth game is unknown
// to the forum (its shorter queries are tried too), and each answer holds decoys around the exact
// title. The scan cannot beat `find` over the same tree plus its forum floor, the number of
// searches times the gap between requests; prints its wall time against that (target: ratio <= 1.1).
//
// The gap is the program's own (500 ms, a run of about three minutes) unless the first argument
// gives another number of milliseconds; a shorter gap shows the scan's own costs more plainly.

#include "app/await.hpp"
#include "app/scan/scan_folder.hpp"
#include "bench/app_support.hpp"
#include "bench/bench_support.hpp"
#include "bench/game_tree.hpp"

#include <core/f95/config.hpp>
#include <core/f95/feed_entry.hpp>
#include <core/scan/folder_scan.hpp>

#include "f95/fake_forum.hpp"

#include <re2/re2.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace veskaro;
using Clock = std::chrono::steady_clock;

constexpr int folder_count = 400;
constexpr int decoys = 8;

bool known_to_forum(int game)
{
    return game % 13 != 0;
}

// Folder n holds game n, or for every tenth folder a second version of game n - 1.
fs::path make_tree()
{
    auto const root = bench::make_scratch_folder();
    for (int n = 0; n < folder_count; ++n) {
        int const game = n % 10 == 9 ? n - 1 : n;
        auto const folder = "Title" + std::to_string(game) + " Quest v0." + std::to_string(n % 10);
        bench::make_game(root / folder, game);
    }
    return root;
}

FeedEntry listed(std::uint64_t id, std::string title)
{
    return FeedEntry { .thread_id = id, .title = std::move(title), .creator = "Dev", .version = "1.0", .ts = 1'700'000'000, .prefixes = { 7 } };
}

// "titleN quest" of a game the forum knows: the game among titles that begin alike and others.
std::string search_answer(std::string const& words)
{
    static RE2 const pattern(R"(title(\d+) quest)");
    int game = 0;
    nlohmann::json data = nlohmann::json::array();
    auto add = [&data](FeedEntry const& entry) { data.push_back(nlohmann::json::parse(feed_entry_to_json(entry).dump())); };
    if (RE2::FullMatch(words, pattern, &game) && known_to_forum(game)) {
        auto const title = "Title" + std::to_string(game) + " Quest";
        add(listed(100'000 + static_cast<std::uint64_t>(game), title + " Remake"));
        for (int k = 0; k < decoys; ++k)
            add(listed(200'000 + static_cast<std::uint64_t>(game * decoys + k), "Another Story " + std::to_string(k)));
        add(listed(static_cast<std::uint64_t>(game) + 1, "[Ren'Py] " + title + " [v0.1] [Dev]"));
    }
    return nlohmann::json { { "status", "ok" }, { "msg", { { "data", data } } } }.dump();
}

}

int main(int argc, char** argv)
{
    auto const gap = argc > 1 ? std::chrono::milliseconds(std::atoi(argv[1])) : F95Config {}.request_gap;
    auto const data = bench::make_scratch_folder();
    auto const tree = make_tree();

    std::atomic<int> searches { 0 };
    testing::FakeForum forum([&](httplib::Request const& request, httplib::Response& response) {
        ++searches;
        response.set_content(search_answer(request.get_param_value("search")), "application/json");
    });

    int exit_code = 0;
    {
        bench::BenchApp bench_app(data, forum.base(), gap);
        if (!bench_app.set_up())
            return 1;
        // Both timings start with the tree in the page cache.
        (void)scan_one_folder(tree);
        double const find = bench::best_seconds(5, [&tree] { bench::run_program({ "find", tree.string() }); });

        auto const start = Clock::now();
        auto const result = run_to_end(scan_folder(bench_app.app(), tree.string()));
        double const wall = std::chrono::duration<double>(Clock::now() - start).count();
        if (!result) {
            std::fprintf(stderr, "%s\n", result.error().c_str());
            return 1;
        }
        int sure = 0;
        for (auto const& row : (*result)["found"])
            sure += row["sure"].get<bool>() ? 1 : 0;

        double const floor = std::chrono::duration<double>(gap).count() * searches.load();
        double const ratio = wall / (find + floor);
        std::printf("scan of %zu game folders (%d sure hits), %d forum searches: %.3f s; find %.1f ms + floor %.3f s "
                    "(searches x %lld ms); ratio %.3f (target <= 1.1)\n",
            (*result)["found"].size(), sure, searches.load(), wall, find * 1e3, floor, static_cast<long long>(gap.count()), ratio);
        exit_code = ratio <= 1.1 ? 0 : 2;
    }
    std::error_code ignored;
    fs::remove_all(tree, ignored);
    fs::remove_all(data, ignored);
    return exit_code;
}
