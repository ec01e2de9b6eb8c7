// Seeds a library for the end-to-end tests and the benchmarks:
//   veskaro_e2e_seed <library.sqlite3> <count> [link-off]
// Games 1..count, "Seeded game N" by "Seed studio", latest version "1.0", none installed.
// With "link-off" the browser link is switched off, so the program leaves its fixed port alone.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/store/library.hpp"
#include "core/store/store.hpp"

int main(int argc, char** argv)
{
    bool const link_off = argc == 4 && std::string(argv[3]) == "link-off";
    if (argc != 3 && !link_off) {
        std::fprintf(stderr, "usage: %s <library.sqlite3> <count> [link-off]\n", argv[0]);
        return 2;
    }
    auto db = veskaro::open_library(argv[1]);
    if (!db) {
        std::fprintf(stderr, "can't open the library\n");
        return 1;
    }
    long count = std::strtol(argv[2], nullptr, 10);
    // One transaction only for speed: this is a test tool, not the program.
    (void)db->execute("BEGIN");
    for (long id = 1; id <= count; ++id) {
        veskaro::GameDetails details;
        details.title = "Seeded game " + std::to_string(id);
        details.developer = "Seed studio";
        details.latest_version = "1.0";
        details.thread_updated = "2024-03-05";
        if (!veskaro::insert_game(*db, id, details)) {
            std::fprintf(stderr, "can't insert game %ld\n", id);
            return 1;
        }
    }
    if (link_off && !veskaro::meta_set(*db, "browser_link_off", "1")) {
        std::fprintf(stderr, "can't switch the browser link off\n");
        return 1;
    }
    (void)db->execute("COMMIT");
    return 0;
}
