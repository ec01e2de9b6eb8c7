// Seeds a library for the end-to-end tests and the benchmarks:
//   veskaro_e2e_seed <library.sqlite3> <count> [link-off] [update-auto-off] [damaged-text | half-installed]
// Games 1..count, "Seeded game N" by "Seed studio", latest version "1.0", none installed.
// With "link-off" the browser link is switched off, so the program leaves its fixed port alone.
// With "update-auto-off" the program looks for its own updates only when asked: the schedule's
// first look, a few seconds after start, can't overtake a test's own.
// With "damaged-text", game 1's title, developer, notes and labels then hold bytes that are no
// UTF-8, as an old or hand-edited library can. With "half-installed", every even game has "1.0"
// installed, so the first list the window shows ("Up next") is full.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/store/library.hpp"
#include "core/store/store.hpp"

int main(int argc, char** argv)
{
    bool link_off = false;
    bool update_auto_off = false;
    bool damaged_text = false;
    bool half_installed = false;
    bool known = argc >= 3;
    for (int i = 3; i < argc; ++i) {
        std::string const option = argv[i];
        link_off |= option == "link-off";
        update_auto_off |= option == "update-auto-off";
        damaged_text |= option == "damaged-text";
        half_installed |= option == "half-installed";
        known &= option == "link-off" || option == "update-auto-off" || option == "damaged-text" || option == "half-installed";
    }
    if (!known) {
        std::fprintf(stderr, "usage: %s <library.sqlite3> <count> [link-off] [update-auto-off] [damaged-text | half-installed]\n", argv[0]);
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
    if (update_auto_off && !veskaro::meta_set(*db, "update_auto_off", "1")) {
        std::fprintf(stderr, "can't switch automatic updates off\n");
        return 1;
    }
    if (half_installed && !db->execute("UPDATE games SET installed_version = '1.0' WHERE id % 2 = 0")) {
        std::fprintf(stderr, "can't mark games installed\n");
        return 1;
    }
    (void)db->execute("COMMIT");
    // Written as blobs cast to text: SQLite stores the bytes as they are.
    if (damaged_text
        && !db->execute("UPDATE games SET title = CAST(X'42726F6B656EFF207469746C65' AS TEXT),"
                        " developer = CAST(X'C32053747564696F' AS TEXT), notes = CAST(X'4E6F7465EDA080' AS TEXT),"
                        " labels = CAST(X'5B226C6162656C80225D' AS TEXT) WHERE id = 1")) {
        std::fprintf(stderr, "can't damage game 1\n");
        return 1;
    }
    return 0;
}
