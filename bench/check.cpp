// A full update check of 5,000 games against a fake forum on 127.0.0.1 that answers at once,
// with the real gap of 500 ms between forum requests. Ten games have a new version (a title
// search and a cover each) and the rest are unchanged. The floor of a check is the gaps between
// its forum requests (the first goes out at once, so one gap fewer than requests); prints the
// check's wall time against it (target: ratio <= 1.05).

#include "app/await.hpp"
#include "app/check/check.hpp"
#include "bench/app_support.hpp"

#include <core/f95/feed_entry.hpp>
#include <core/store/store.hpp>

#include "f95/fake_forum.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace veskaro;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t game_count = 5000;
constexpr std::int64_t changed_every = 500; // ids 500, 1000, … have a new version
constexpr auto gap = std::chrono::milliseconds(500);

std::string checker_answer(std::string const& ids)
{
    nlohmann::json msg = nlohmann::json::object();
    for (auto const id : testing::requested_thread_ids(ids))
        msg[std::to_string(id)] = id % changed_every == 0 ? "2.0" : "1.0";
    return nlohmann::json { { "status", "ok" }, { "msg", msg } }.dump();
}

// Answers the search for "Game N" with that game's entry alone.
std::string search_answer(std::string const& base, std::string const& words)
{
    auto const space = words.rfind(' ');
    auto const id = std::stoull(words.substr(space == std::string::npos ? 0 : space + 1));
    FeedEntry entry { .thread_id = id, .title = "Game " + std::to_string(id), .creator = "Dev", .version = "2.0",
        .cover = base + "/cover/" + std::to_string(id), .ts = 1'700'000'000, .prefixes = { 7 } };
    nlohmann::json data = nlohmann::json::array({ nlohmann::json::parse(feed_entry_to_json(entry).dump()) });
    return nlohmann::json { { "status", "ok" }, { "msg", { { "data", data } } } }.dump();
}

}

int main()
{
    auto pattern = (std::filesystem::temp_directory_path() / "veskaro-bench-check-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    std::filesystem::path const folder = pattern;

    std::atomic<int> requests { 0 };
    std::string base;
    testing::FakeForum forum([&](httplib::Request const& request, httplib::Response& response) {
        ++requests;
        if (request.path == "/sam/checker.php")
            response.set_content(checker_answer(request.get_param_value("threads")), "application/json");
        else if (request.path == "/sam/latest_alpha/latest_data.php")
            response.set_content(search_answer(base, request.get_param_value("search")), "application/json");
        else
            response.set_content(std::string(20'000, 'x'), "image/webp");
    });
    base = forum.base();

    int exit_code = 0;
    {
        bench::BenchApp bench_app(folder, base, gap);
        if (!bench_app.set_up())
            return 1;
        App& app = bench_app.app();
        {
            auto library = lock_library(app.state);
            (void)library->database().execute("BEGIN");
            for (std::int64_t id = 1; id <= game_count; ++id)
                (void)insert_game(library->database(), id, GameDetails { .title = "Game " + std::to_string(id), .latest_version = "1.0" });
            (void)library->database().execute("COMMIT");
        }

        auto const start = Clock::now();
        run_to_end(run_check(app));
        auto const wall = Clock::now() - start;

        auto const floor = gap * std::max(requests.load() - 1, 0);
        double const ratio = std::chrono::duration<double>(wall) / std::chrono::duration<double>(floor);
        std::printf("full check of %lld games, %d forum requests: %.3f s, floor %.3f s ((requests - 1) x %lld ms); ratio %.3f (target <= 1.05)\n",
            static_cast<long long>(game_count), requests.load(), std::chrono::duration<double>(wall).count(),
            std::chrono::duration<double>(floor).count(), static_cast<long long>(gap.count()), ratio);
        exit_code = ratio <= 1.05 ? 0 : 2;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return exit_code;
}
