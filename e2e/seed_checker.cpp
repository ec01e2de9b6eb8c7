// Writes an F95Checker library for the end-to-end tests to import:
//   veskaro_e2e_checker <db.sqlite3> <count>
// Games 1..count, "Imported game N" by "Import studio", each with a small picture (a PNG
// signature is all the import looks at) in the "images" folder beside the database, where
// F95Checker keeps its covers.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/store/database.hpp"

namespace {

namespace fs = std::filesystem;

// The columns the import reads that these games fill; the reader takes a missing column as empty.
constexpr char const* schema = "CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, version TEXT, developer TEXT, type INTEGER)";

// All rows in one statement: a count of thousands is written in a moment.
constexpr char const* rows = "WITH RECURSIVE n(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM n WHERE id < ?1) "
                             "INSERT INTO games SELECT id, 'Imported game ' || id, '1.0', 'Import studio', 14 FROM n";

int fail(char const* what, std::string const& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    return 1;
}

}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <db.sqlite3> <count>\n", argv[0]);
        return 2;
    }
    fs::path const database = argv[1];
    long const count = std::strtol(argv[2], nullptr, 10);
    auto db = veskaro::Database::open(database);
    if (!db)
        return fail("can't open the database", db.error().message);
    if (auto made = db->execute(schema); !made)
        return fail("can't make the games table", made.error().message);
    auto insert = db->prepare(rows);
    if (!insert || !insert->bind_integer(1, count) || !insert->run())
        return fail("can't add the games", database.string());
    auto const images = database.parent_path() / "images";
    fs::create_directories(images);
    for (long id = 1; id <= count; ++id)
        std::ofstream(images / (std::to_string(id) + ".png"), std::ios::binary) << "\x89PNG\r\n\x1a\n picture of game " << id;
    return 0;
}
