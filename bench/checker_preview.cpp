// The preview of an F95Checker library of 5,000 games whose "images" folder holds a picture of
// each, against the least any preview must do: list the folder (`ls`) and read the rows (a plain
// SELECT of every column). Prints the preview's time, the reference's and their ratio (target:
// the preview within 1 s).

#include "app/import/checker_import.hpp"
#include "bench/app_support.hpp"
#include "bench/bench_support.hpp"

#include <core/store/database.hpp>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace veskaro;

// The number of game rows inserted and pictures written; main exits 0 only if the preview counts
// this many games with a cover.
constexpr int game_count = 5000;

// make_library fills only some of these columns, so custom, finished, archived and last_launched
// stay NULL in every row.
constexpr char const* games_table = R"(CREATE TABLE games (
    id INTEGER PRIMARY KEY, custom INTEGER, name TEXT, version TEXT, developer TEXT, type INTEGER,
    status INTEGER, added_on INTEGER, last_updated INTEGER, last_launched INTEGER, rating INTEGER,
    finished TEXT, installed TEXT, archived INTEGER, executables TEXT, labels TEXT, tab INTEGER,
    notes TEXT, image_url TEXT))";

// Reports the failed step on stderr and answers false, so callers can end with `return fail(...)`.
bool fail(char const* what, std::string const& message)
{
    std::fprintf(stderr, "%s: %s\n", what, message.c_str());
    return false;
}

// F95Checker's database with its games, two labels and a tab, and a picture per game.
bool make_library(fs::path const& folder)
{
    auto db = Database::open(folder / "db.sqlite3");
    if (!db)
        return fail("database", db.error().message);
    // The tables and the label and tab rows go in one statement each; the last, BEGIN, opens one
    // transaction around all 5,000 game inserts, which commit together at the COMMIT below.
    for (char const* sql : { games_table, "CREATE TABLE labels (id INTEGER PRIMARY KEY, name TEXT)", "CREATE TABLE tabs (id INTEGER PRIMARY KEY, name TEXT)",
             "INSERT INTO labels VALUES (1, 'Favourite'), (2, 'Later')", "INSERT INTO tabs VALUES (1, 'Playing')", "BEGIN" }) {
        if (auto done = db->execute(sql); !done)
            return fail(sql, done.error().message);
    }
    for (int id = 1; id <= game_count; ++id) {
        // A statement is prepared per row: ?1 is the id, ?2 the name "Game <id>", ?3 the rating id
        // % 6, so id 7 gets rating 1 and ratings run 0 to 5.
        auto insert = db->prepare("INSERT INTO games (id, name, version, developer, type, status, added_on, last_updated, rating, installed, "
                                  "executables, labels, tab, notes, image_url) VALUES (?1, ?2, '1.0', 'Dev', 14, 1, 1700000000, 1700000000, ?3, "
                                  "'0.9', '[\"/nowhere/game.sh\"]', '[1, 2]', 1, 'notes', 'https://attachments.f95zone.to/1.jpg')");
        // Any failed prepare, bind or run ends the build and names the row; the transaction opened
        // by BEGIN is then never committed.
        if (!insert || !insert->bind_integer(1, id) || !insert->bind_text(2, "Game " + std::to_string(id)) || !insert->bind_integer(3, id % 6)
            || !insert->run())
            return fail("insert", "row " + std::to_string(id));
        // Each game gets a 64-byte picture named after its id, the id passed as the last argument.
        bench::write_bytes(folder / "images" / (std::to_string(id) + ".png"), 64, static_cast<unsigned>(id));
    }
    if (auto done = db->execute("COMMIT"); !done)
        return fail("commit", done.error().message);
    return true;
}

// The SELECT half of the reference: it opens the file read-only, and any failure aborts rather
// than timing nothing.
void select_rows(fs::path const& database)
{
    auto db = Database::open_existing(database, Database::Access::ReadOnly);
    if (!db)
        std::abort();
    auto rows = db->prepare("SELECT * FROM games");
    if (!rows || !rows->run())
        std::abort();
}

}

int main()
{
    auto const data = bench::make_scratch_folder();
    // One scratch folder is the app's data, the other holds the generated db.sqlite3 and its
    // images folder.
    auto const checker = bench::make_scratch_folder();
    int exit_code = 1;
    if (make_library(checker)) {
        bench::BenchApp bench_app(data, "http://127.0.0.1:9", std::chrono::milliseconds(0));
        if (bench_app.set_up()) {
            auto const database = checker / "db.sqlite3";
            std::optional<ImportPreview> preview;
            std::string failure;
            // Every timing starts with the folder and the database in the page cache.
            double const previewed = bench::best_seconds(3, [&] {
                // Each of the three runs overwrites preview or failure, so only the last run's
                // answer is reported, while the time is the fastest run's.
                auto answer = preview_checker_import(bench_app.app(), database);
                if (answer)
                    preview = *answer;
                else
                    failure = answer.error();
            });
            double const listed = bench::best_seconds(3, [&] { bench::run_program({ "ls", (checker / "images").string() }); });
            double const selected = bench::best_seconds(3, [&] { select_rows(database); });
            if (!preview) {
                std::fprintf(stderr, "preview: %s\n", failure.c_str());
            } else {
                // The reference adds the two fastest floors: ls at 20 ms and SELECT at 30 ms give
                // 0.05 s, so a 0.5 s preview prints ratio 10.
                double const reference = listed + selected;
                std::printf("preview of %d games with %d pictures (%llu to add, %llu with a cover): %.3f s; ls %.1f ms + SELECT %.1f ms; "
                            "ratio %.2f (target: within 1 s)\n",
                    game_count, game_count, static_cast<unsigned long long>(preview->to_add), static_cast<unsigned long long>(preview->with_cover),
                    previewed, listed * 1e3, selected * 1e3, previewed / reference);
                // Exit code 2 marks a preview slower than 1 s or with fewer covers than games; 1
                // remains when building, setup or the preview failed.
                exit_code = previewed <= 1.0 && preview->with_cover == game_count ? 0 : 2;
            }
        }
    }
    // Removal errors go into ignored, so cleanup neither throws nor changes the exit code.
    std::error_code ignored;
    fs::remove_all(checker, ignored);
    fs::remove_all(data, ignored);
    return exit_code;
}
