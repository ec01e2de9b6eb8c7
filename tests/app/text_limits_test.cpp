/*
 * Checks the size limits on text that commands accept. Each over-long value is refused with a
 * fixed sentence before anything is stored or any journal line appears, and values exactly at a
 * limit are stored whole, with characters rather than bytes counted for versions and titles.
 */
#include "app_fixture.hpp"

#include <string>

namespace veskaro::testing {
namespace {

// Builds a text of `times` copies of `piece`, reserving the full size first; used to make texts
// whose character count and byte count differ.
std::string repeated(std::string const& piece, std::size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// A minimal found entry, thread 77 titled "Found", with one key replaced, so each case breaks
// exactly one limit.
Json entry_with(std::string const& key, std::string const& text)
{
    Json entry { { "threadId", 77u }, { "title", "Found" } };
    entry[key] = text;
    return entry;
}

// Texts too long to keep are refused with a sentence before anything is stored or announced.
TEST_F(ShellTest, TooLongTextsAreRefusedBeforeAnythingIsStored)
{
    seed_game(5, "Five");
    // The journal is cleared after seeding, so any line left afterwards means a refused command
    // still announced something.
    fake.journal.clear();
    struct Case { std::string command; Json args; std::string sentence; };
    // Each text is one unit over its limit: 1 MB plus one byte of notes, 151 characters, "/" plus
    // 4096 bytes for paths, 256 bytes for a backup name. The array-form entry shows an entry given
    // as [id, title] is checked too.
    Case const cases[] = {
        { "set_notes", { { "id", 5 }, { "notes", std::string(1024 * 1024 + 1, 'n') } }, "Notes can be at most 1 MB." },
        { "set_notes", { { "id", 5 }, { "notes", std::string(10'000'000, 'n') } }, "Notes can be at most 1 MB." },
        { "mark_installed", { { "id", 5 }, { "version", std::string(151, 'v') } }, "Versions can be at most 150 characters." },
        { "add_found", { { "entry", entry_with("title", std::string(151, 't')) } }, "Titles can be at most 150 characters." },
        { "add_found", { { "entry", entry_with("creator", std::string(151, 'c')) } }, "Developer names can be at most 150 characters." },
        { "add_found", { { "entry", entry_with("version", std::string(151, 'v')) } }, "Versions can be at most 150 characters." },
        { "add_found", { { "entry", entry_with("cover", "https://x/" + std::string(2048, 'c')) } }, "Cover addresses can be at most 2048 characters." },
        { "add_found", { { "entry", Json::array({ 77u, std::string(151, 't') }) } }, "Titles can be at most 150 characters." },
        { "add_scanned", { { "picks", Json::array({ { { "folder", "/g" }, { "entry", entry_with("title", std::string(151, 't')) } } }) } },
            "Titles can be at most 150 characters." },
        { "add_scanned", { { "picks", Json::array({ { { "folder", "/" + std::string(4096, 'f') }, { "entry", entry_with("title", "x") } } }) } },
            "Paths can be at most 4096 bytes." },
        { "set_game_folder", { { "id", 5 }, { "path", "/" + std::string(4096, 'p') } }, "Paths can be at most 4096 bytes." },
        { "add_game", { { "input", "https://f95zone.to/threads/" + std::string(2048, 'a') } }, "A thread address can be at most 2048 characters." },
        { "search_games", { { "query", std::string(151, 'q') } }, "Searches can be at most 150 characters." },
        { "restore_backup", { { "id", 5 }, { "backupId", std::string(256, 'b') } }, "Backup names can be at most 255 bytes." },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.command + " " + c.sentence);
        auto answer = call(c.command, c.args);
        // Only the first 200 characters are printed, since a wrongly accepted answer may echo a
        // huge text.
        ASSERT_FALSE(answer) << answer->dump().substr(0, 200);
        EXPECT_EQ(answer.error(), c.sentence);
        EXPECT_TRUE(fake.journal.lines().empty());
        auto five = game(5);
        ASSERT_TRUE(five);
        // After every refusal, game 5 must keep empty notes and no installed version, and game 77
        // must not exist.
        EXPECT_EQ(five->notes, "");
        EXPECT_FALSE(five->installed_version);
        EXPECT_FALSE(game(77));
    }
}

// Texts at the limits are kept whole; characters, not bytes, count where the forum counts them.
TEST_F(ShellTest, TextsAtTheLimitsAreKept)
{
    seed_game(5, "Five");
    auto const notes = std::string(1024 * 1024, 'n');
    ASSERT_TRUE(call("set_notes", { { "id", 5 }, { "notes", notes } }));
    EXPECT_EQ(game(5)->notes, notes);

    // Each "é" is two UTF-8 bytes, so 150 characters are 300 bytes and still accepted; each "ゲ" is
    // three bytes, giving a 450-byte title that is accepted too.
    auto const version = repeated("é", 150); // 300 bytes
    ASSERT_TRUE(call("mark_installed", { { "id", 5 }, { "version", version } }));
    EXPECT_EQ(game(5)->installed_version, version);

    auto const title = repeated("ゲ", 150);
    auto added = call("add_found", { { "entry", entry_with("title", title) } });
    ASSERT_TRUE(added) << added.error();
    ASSERT_TRUE(game(77));
    EXPECT_EQ(game(77)->title, title);
}

}
}
