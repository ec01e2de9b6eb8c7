// Reading a library of 5,000 games and writing their cards as JSON, against a bare loop of
// sqlite3_step over the same rows. Each is repeated; prints the median time per library of each
// and the ratio of the two medians, against the goal of at most 2.

#include "core/store/card.hpp"
#include "core/store/library.hpp"
#include "core/store/store.hpp"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

constexpr int game_count = 5000;
constexpr char const* list_sql = "SELECT * FROM games ORDER BY title COLLATE NOCASE";

// A library of `game_count` games with every kind of field filled in some rows, built once.
struct Library {
    std::filesystem::path folder;
    veskaro::Database db;

    static Library& get()
    {
        static Library library = create();
        return library;
    }

    static Library create()
    {
        auto pattern = (std::filesystem::temp_directory_path() / "veskaro-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        std::filesystem::path const folder = pattern;
        auto db = veskaro::open_library(folder / "library.sqlite3");
        if (!db)
            std::abort();
        // One statement, so building the rows takes one commit.
        auto filled = db->execute(R"(
            WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < )" + std::to_string(game_count) + R"()
            INSERT INTO games (id, title, developer, engine, dev_status, latest_version, thread_updated, cover_url,
                cover_file, installed_version, played_version, added_at, details_at, checked_at, game_dir,
                launch_path, local_engine, playtime_secs, sessions, last_played, notes, rating, labels, muted)
            SELECT 100000 + i,
                CASE i % 3 WHEN 0 THEN 'the ' ELSE 'A ' END || 'Game "' || (i * 7919 % 5000) || '" of Summer',
                'Developer ' || (i % 97),
                CASE i % 4 WHEN 0 THEN 'renPy' WHEN 1 THEN 'unity' WHEN 2 THEN 'rpgMaker' ELSE 'html' END,
                CASE i % 5 WHEN 0 THEN 'completed' WHEN 1 THEN 'onHold' WHEN 2 THEN 'abandoned' ELSE 'ongoing' END,
                'v0.' || (i % 13) || '.1',
                '2025-0' || (1 + i % 9) || '-1' || (i % 10),
                'https://attachments.f95zone.to/2025/01/' || i || '_cover.webp',
                CASE WHEN i % 4 = 0 THEN NULL ELSE '/home/user/.local/share/com.drovanel.veskaro/covers/' || i || '.webp' END,
                CASE i % 3 WHEN 0 THEN NULL WHEN 1 THEN '0.' || (i % 13) || '.1' ELSE 'V0.' || (i % 11) || '.1' END,
                CASE WHEN i % 2 = 0 THEN '0.' || (i % 13) || '.1' ELSE NULL END,
                1700000000 + i, 1700000100 + i, 1700000200 + i,
                CASE WHEN i % 3 = 0 THEN NULL ELSE '/home/user/Games/Game ' || i END,
                CASE WHEN i % 3 = 0 THEN NULL ELSE '/home/user/Games/Game ' || i || '/game.sh' END,
                CASE WHEN i % 3 = 0 THEN NULL ELSE 'renPy' END,
                i * 61, i % 40,
                CASE WHEN i % 2 = 0 THEN 1730000000 + i ELSE NULL END,
                CASE WHEN i % 10 = 0 THEN 'Route A done;' || char(10) || 'try route B' ELSE '' END,
                i % 6,
                CASE i % 4 WHEN 0 THEN '[]' WHEN 1 THEN '["favourite"]' ELSE '["favourite","sandbox","later"]' END,
                CASE WHEN i % 17 = 0 THEN 1 ELSE 0 END
            FROM n)");
        if (!filled)
            std::abort();
        return Library { folder, std::move(*db) };
    }
};

// Minor page faults so far; fresh memory is what makes large outputs slow on some machines.
long page_faults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void bare_step(benchmark::State& state)
{
    auto& library = Library::get();
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(library.db.handle(), list_sql, -1, &statement, nullptr);
        int rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(statement);
        if (rows != game_count)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows);
    }
}

void cards_json(benchmark::State& state)
{
    auto& library = Library::get();
    std::size_t bytes = 0;
    auto const faults_before = page_faults();
    for (auto _ : state) {
        auto const json = veskaro::library_cards_json(library.db, [](std::int64_t id) { return id % 50 == 0; });
        if (!json) {
            state.SkipWithError("reading the library failed");
            break;
        }
        bytes = json->size();
        benchmark::DoNotOptimize(json->data());
    }
    state.counters["json_bytes"] = static_cast<double>(bytes);
    state.counters["faults"] = benchmark::Counter(static_cast<double>(page_faults() - faults_before), benchmark::Counter::kAvgIterations);
}

// A shared machine is noisy: the median of several repetitions is what counts, not the last.
constexpr int repetitions = 9;
constexpr double goal = 2.0;

BENCHMARK(bare_step)->Unit(benchmark::kMillisecond)->Repetitions(repetitions);
BENCHMARK(cards_json)->Unit(benchmark::kMillisecond)->Repetitions(repetitions);

// Keeps each benchmark's median time per iteration so the ratio can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(std::vector<Run> const& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (auto const& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }

    std::map<std::string, double> times;
};

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto const bare = reporter.times.find("bare_step");
    auto const cards = reporter.times.find("cards_json");
    if (bare != reporter.times.end() && cards != reporter.times.end() && bare->second > 0) {
        auto const ratio = cards->second / bare->second;
        std::printf("library of %d games, medians of %d repetitions: %.3f ms to read and write as cards, %.3f ms of bare "
                    "sqlite3_step; ratio %.2f (goal <= %.1f: %s)\n",
            game_count, repetitions, cards->second, bare->second, ratio, goal, ratio <= goal ? "met" : "NOT met");
    }
    std::error_code ignored;
    std::filesystem::remove_all(Library::get().folder, ignored);
    benchmark::Shutdown();
    return 0;
}
