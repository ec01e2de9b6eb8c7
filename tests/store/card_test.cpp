/*
 * Checks the card form of a library game. game_standing picks one standing per game, game_card
 * copies what the page shows, and card_json and standing_json write it byte for byte.
 * library_cards_json writes the same array straight from the database. Most tests build the
 * expected text through list_games, game_card and cards_text, so the database writer must agree
 * with the object form. That agreement covers order, odd stored values, bytes that are not UTF-8
 * and failures. standing_counts is checked against the standings those cards show.
 */
#include "core/store/card.hpp"
#include "core/store/library.hpp"
#include "core/store/store.hpp"

#include "store_support.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace veskaro;

namespace {

// The cards as one compact JSON array, built from their object form.
std::string cards_text(std::vector<GameCard> const& cards)
{
    // ordered_json keeps keys in insertion order, so each card keeps card_json's key order in the
    // text.
    auto list = nlohmann::ordered_json::array();
    for (auto const& card : cards)
        list.push_back(card_json(card));
    return list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Only the version fields and the status matter to a standing; the status defaults to Ongoing.
Game versions(std::optional<std::string> installed, std::string latest, std::optional<std::string> played,
    DevStatus status = DevStatus::Ongoing)
{
    Game game;
    game.installed_version = std::move(installed);
    game.latest_version = std::move(latest);
    game.played_version = std::move(played);
    game.dev_status = status;
    return game;
}

// A library whose games are the rows `insert` adds through SQL of its own, opened by the store.
Database library_with(veskaro::testing::TempFolder const& dir, std::string const& insert)
{
    auto const file = dir.path() / "library.sqlite3";
    // The first open only creates the file and its tables; its handle is a temporary, destroyed
    // before raw_exec writes rows through SQL of its own.
    EXPECT_TRUE(open_library(file));
    veskaro::testing::raw_exec(file, insert);
    auto db = open_library(file);
    EXPECT_TRUE(db) << db.error().message;
    return std::move(*db);
}

// Every field is set, with a quote, a tab, a backslash and a non-ASCII label to exercise escaping.
// changelog, cover_url, added_at, details_at, checked_at and sessions are absent from the expected
// JSON, so the card must leave them out.
Game full_game()
{
    Game game;
    game.id = 12345;
    game.title = "Eternum \"Remastered\"";
    game.developer = "Caribdis";
    game.engine = Engine::RenPy;
    game.dev_status = DevStatus::OnHold;
    game.latest_version = "0.8";
    game.thread_updated = "2025-01-31";
    game.changelog = "not carried";
    game.cover_url = "https://attachments.f95zone.to/x.webp";
    game.cover_file = "/data/covers/12345.webp";
    game.installed_version = "v0.8";
    game.played_version = "0.7";
    game.added_at = 1;
    game.details_at = 2;
    game.checked_at = 3;
    game.game_dir = "/games/Eternum-0.8";
    game.launch_path = "/games/Eternum-0.8/Eternum.sh";
    game.local_engine = LocalEngine::RenPy;
    game.playtime_secs = 3600;
    game.sessions = 9;
    game.last_played = 1700000000;
    game.notes = "Route A\ttodo\\";
    game.rating = 4;
    game.labels = { "fav", "caf\xC3\xA9" };
    game.muted = true;
    return game;
}

// Only id and title are set, so every other card field shows its default: null, empty or zero.
Game sparse_game()
{
    Game game;
    game.id = 7;
    game.title = "T";
    return game;
}

}

TEST(GameStanding, FirstRuleThatAppliesWins)
{
    using K = StandingKind;
    struct Case { char const* name; Game game; Standing standing; };
    // Not installed wins even when played. A newer latest gives an update even when completed.
    // Versions compare ignoring a leading v or V, so "V1.0" against "1.0" is installed-and-latest,
    // and with nothing played that is NewToPlay. Completed and Abandoned apply only once caught
    // up; an on-hold game that is caught up stays CaughtUp.
    Case const cases[] = {
        { "nothing installed", versions(std::nullopt, "1.0", std::nullopt), { K::NotInstalled } },
        { "played but not installed", versions(std::nullopt, "1.0", "1.0"), { K::NotInstalled } },
        { "older installed", versions("1.0", "1.1", "1.1", DevStatus::Completed), { K::UpdateAvailable, "1.0", "1.1" } },
        { "texts kept as stored", versions(" V1.0", "1.1 ", std::nullopt), { K::UpdateAvailable, " V1.0", "1.1 " } },
        { "installed, never played", versions("V1.0", "1.0", std::nullopt), { K::NewToPlay, "", "", "V1.0" } },
        { "an older one played", versions("1.1", "1.1", "1.0", DevStatus::Completed), { K::NewToPlay, "", "", "1.1" } },
        { "caught up, on hold", versions("1.1", "1.1", "1.1", DevStatus::OnHold), { K::CaughtUp, "", "", "1.1" } },
        { "caught up, ongoing", versions("V1.1", "1.1", "v1.1"), { K::CaughtUp, "", "", "V1.1" } },
        { "completed", versions("1.1", "1.1", "1.1", DevStatus::Completed), { K::Completed } },
        { "abandoned", versions("1.1", "1.1", "1.1", DevStatus::Abandoned), { K::Abandoned } },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(game_standing(c.game), c.standing) << c.name;
        // The card must carry the same standing game_standing computes.
        EXPECT_EQ(game_card(c.game).standing, c.standing) << c.name;
    }
}

TEST(GameCardJson, FullGameByteForByte)
{
    // game_card never sets running; it is set here only to check that the flag is written.
    auto card = game_card(full_game());
    EXPECT_FALSE(card.running);
    card.running = true;
    // The standing is newToPlay with "v0.8": installed "v0.8" equals latest "0.8" but played "0.7"
    // does not. The cover comes from cover_file, not cover_url.
    std::string const expected = "{\"id\":12345,\"title\":\"Eternum \\\"Remastered\\\"\",\"developer\":\"Caribdis\","
        "\"engine\":\"renPy\",\"latestVersion\":\"0.8\",\"devStatus\":\"onHold\",\"threadUpdated\":\"2025-01-31\","
        "\"cover\":\"/data/covers/12345.webp\",\"standing\":{\"kind\":\"newToPlay\",\"version\":\"v0.8\"},"
        "\"folder\":\"/games/Eternum-0.8\",\"launch\":\"/games/Eternum-0.8/Eternum.sh\",\"localEngine\":\"renPy\","
        "\"playtimeSecs\":3600,\"lastPlayed\":1700000000,\"running\":true,\"notes\":\"Route A\\ttodo\\\\\","
        "\"rating\":4,\"labels\":[\"fav\",\"caf\xC3\xA9\"],\"muted\":true}";
    EXPECT_EQ(card_json(card).dump(), expected);
}

TEST(GameCardJson, SparseGameByteForByte)
{
    auto const card = game_card(sparse_game());
    // Absent optionals are written as null, not left out. The standing carries only its kind.
    std::string const expected = "{\"id\":7,\"title\":\"T\",\"developer\":\"\",\"engine\":\"other\",\"latestVersion\":\"\","
        "\"devStatus\":\"ongoing\",\"threadUpdated\":null,\"cover\":null,\"standing\":{\"kind\":\"notInstalled\"},"
        "\"folder\":null,\"launch\":null,\"localEngine\":null,\"playtimeSecs\":0,\"lastPlayed\":null,"
        "\"running\":false,\"notes\":\"\",\"rating\":0,\"labels\":[],\"muted\":false}";
    EXPECT_EQ(card_json(card).dump(), expected);
}

TEST(GameCardJson, StandingsNumbersAndListsMatchTheObjectForm)
{
    std::vector<GameCard> cards;
    // The three games give an update, a caught-up game (all "1", Ongoing) and an abandoned one.
    for (auto game : { versions("1.0", "1.1", std::nullopt), versions("1", "1", "1"), versions("1", "1", "1", DevStatus::Abandoned) })
        cards.push_back(game_card(std::move(game)));
    // The id is written as unsigned 64-bit, so -1 appears as 2^64-1, while playtime and last
    // played stay signed. An Unknown local engine is written as "unknown", not null.
    auto odd = sparse_game();
    odd.id = -1;
    odd.playtime_secs = -5;
    odd.last_played = -7;
    odd.local_engine = LocalEngine::Unknown;
    cards.push_back(game_card(odd));

    // Each standing writes only the fields its kind uses: installed and latest for an update,
    // version for caught up, none for abandoned.
    EXPECT_EQ(standing_json(cards[0].standing).dump(), "{\"kind\":\"updateAvailable\",\"installed\":\"1.0\",\"latest\":\"1.1\"}");
    EXPECT_EQ(standing_json(cards[1].standing).dump(), "{\"kind\":\"caughtUp\",\"version\":\"1\"}");
    EXPECT_EQ(standing_json(cards[2].standing).dump(), "{\"kind\":\"abandoned\"}");

    auto const odd_json = card_json(cards[3]).dump();
    EXPECT_TRUE(odd_json.starts_with("{\"id\":18446744073709551615,")) << odd_json;
    EXPECT_NE(odd_json.find("\"localEngine\":\"unknown\",\"playtimeSecs\":-5,\"lastPlayed\":-7,"), std::string::npos) << odd_json;
}

TEST(LibraryCardsJson, ReadsEveryGameInListOrderWithItsRunningFlag)
{
    veskaro::testing::TempFolder dir;
    auto db = open_library(dir.path() / "library.sqlite3");
    ASSERT_TRUE(db) << db.error().message;
    // An empty library gives "[]", and a null running test is accepted.
    EXPECT_EQ(library_cards_json(*db, nullptr).value(), "[]");

    for (auto const& [id, title] : { std::pair { 3, "charlie" }, { 1, "Alpha" }, { 2, "bravo \"b\"" } })
        ASSERT_TRUE(insert_game(*db, id, GameDetails { .title = title, .latest_version = "1.0" }));
    // Game 2 is both installed and the running one, so one card differs in standing and in
    // running.
    ASSERT_TRUE(set_installed_version(*db, 2, "1.0"));

    auto const running = [](std::int64_t id) { return id == 2; };
    std::vector<GameCard> expected;
    // The expected cards come from list_games, so the object form decides the order the writer
    // must match.
    auto games = list_games(*db).value();
    for (auto& game : games) {
        expected.push_back(game_card(std::move(game)));
        expected.back().running = running(expected.back().id);
    }
    auto const json = library_cards_json(*db, running);
    ASSERT_TRUE(json) << json.error().message;
    EXPECT_EQ(*json, cards_text(expected));
    EXPECT_NE(json->find("\"title\":\"bravo \\\"b\\\"\",\"developer\""), std::string::npos) << *json;
    EXPECT_LT(json->find("Alpha"), json->find("bravo"));
    EXPECT_LT(json->find("bravo"), json->find("charlie"));

    // A second call starts afresh.
    EXPECT_EQ(library_cards_json(*db, running).value(), *json);

    // A column the card shows that cannot be read fails the whole answer; one it does not show
    // is not read at all.
    auto statement = db->prepare("UPDATE games SET playtime_secs = 'soon' WHERE id = 3");
    ASSERT_TRUE(statement && statement->run());
    auto const broken = library_cards_json(*db, running);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().message, "column \"playtime_secs\" holds text where an integer is expected");
}

// Odd stored values read the same through the library's own writer as through Game and GameCard.
TEST(LibraryCardsJson, WritesOddRowsAsTheirCards)
{
    veskaro::testing::TempFolder dir;
    // The rows hold values outside the usual forms: engine and status spellings, an unknown local
    // engine, ratings of 9 and -3, and muted set to 2. They also hold label lists with spaces,
    // numbers, trailing text or a trailing comma, plus control characters in notes. The test fixes
    // no particular output, only that both writers agree.
    auto db = library_with(dir, R"(
        INSERT INTO games (id, title, developer, engine, dev_status, latest_version, added_at, installed_version,
            played_version, local_engine, rating, labels, muted, notes, last_played, thread_updated, cover_file, game_dir)
        VALUES
            (1, 'Tabs	and "quotes" \', '', 'RENPY', 'on hold', ' V1.0 ', 0, '1.0', 'v1.0', 'whatever', 9,
                ' [ "a" , "b" ] ', 2, 'line' || char(10) || 'two' || char(1), -3, '2024-01-01', '/c/1.png', '/g/1'),
            (2, 'Ünïcödé', 'Dév', 'unity', 'completed', '1.1', 0, '1.1', '1.1', NULL, -3,
                '["é","\u00e9","\"q\""]', 0, '', NULL, NULL, NULL, NULL),
            (3, 'numbers', 'd', 'godot', 'abandoned', '2', 0, '2', '2', 'unknown', 3, '[1,2]', 1, '', NULL, NULL, NULL, NULL),
            (4, 'not json', 'd', 'html', 'ongoing', 'x', 0, NULL, 'x', 'html', 0, '["a"] trailing', 0, '', NULL, NULL, NULL, NULL),
            (5, 'escaped plain', 'd', 'other', 'onHold', '3', 0, '2', NULL, 'rpgMakerMz', 5, '["a","b\n"]', 0, '', NULL, NULL, NULL, NULL),
            (6, 'empty labels', 'd', 'java', 'ongoing', '3', 0, '3', NULL, NULL, 1, '[]', 0, '', NULL, NULL, NULL, NULL),
            (7, 'bad list', 'd', 'java', 'ongoing', '3', 0, '3', NULL, NULL, 1, '["a",]', 0, '', NULL, NULL, NULL, NULL);
    )");
    auto const running = [](std::int64_t id) { return id == 4; };
    std::vector<GameCard> expected;
    auto games = list_games(db).value();
    for (auto& game : games) {
        expected.push_back(game_card(std::move(game)));
        expected.back().running = running(expected.back().id);
    }
    // Every row must come back as a game; a row the object form dropped would shrink the
    // comparison silently.
    ASSERT_EQ(expected.size(), 7u);
    EXPECT_EQ(library_cards_json(db, running).value(), cards_text(expected));
}

// The list's order is put together outside SQLite: it must be SQLite's own NOCASE order, which
// folds A to Z alone, sorts by unsigned bytes and puts a prefix first, with equal titles by id.
TEST(LibraryCardsJson, ListsInTheOrderOfTitlesWithoutCaseThenIds)
{
    veskaro::testing::TempFolder dir;
    // Traced through NOCASE, '' sorts first, and '_x' comes next because '_' is below every
    // lowercase letter. 'a' and 'A' tie and go by id (4, 15), then 'a b', 'a_', 'ab', 'aZ' by
    // their second byte. 'B', 'B' and 'b' tie as 2, 8, 9, and 'Zeta' folds to 'zeta' after 'e'.
    // 'É' and 'é' are not folded, so their UTF-8 bytes put them last, 'É' first.
    auto db = library_with(dir, R"(
        INSERT INTO games (id, title, developer, engine, dev_status, latest_version, added_at)
        SELECT id, title, '', 'renPy', 'ongoing', '1', 0 FROM (
            SELECT 9 AS id, 'b' AS title UNION ALL SELECT 2, 'B' UNION ALL SELECT 7, 'a_' UNION ALL SELECT 3, 'aZ'
            UNION ALL SELECT 11, 'ab' UNION ALL SELECT 4, 'a' UNION ALL SELECT 12, 'É' UNION ALL SELECT 5, 'é'
            UNION ALL SELECT 6, 'e' UNION ALL SELECT 10, 'Zeta' UNION ALL SELECT 1, '_x' UNION ALL SELECT 8, 'B'
            UNION ALL SELECT 13, '' UNION ALL SELECT 14, 'a b' UNION ALL SELECT 15, 'A');
    )");
    std::vector<std::uint64_t> expected;
    auto const games = list_games(db).value();
    for (auto const& game : games)
        expected.push_back(static_cast<std::uint64_t>(game.id));
    ASSERT_EQ(expected.size(), 15u);
    EXPECT_EQ(expected, (std::vector<std::uint64_t> { 13, 1, 4, 15, 14, 7, 11, 3, 2, 8, 9, 6, 10, 12, 5 }));

    std::vector<std::uint64_t> listed;
    // The writer's own text is parsed back so its order can be compared id by id.
    auto const cards = nlohmann::ordered_json::parse(library_cards_json(db, nullptr).value());
    for (auto const& card : cards)
        listed.push_back(card["id"].get<std::uint64_t>());
    EXPECT_EQ(listed, expected);
}

// The tray's counts read only the installed games' columns; they must agree with the standings
// the cards show.
TEST(StandingCounts, CountTheStandingsTheCardsShow)
{
    veskaro::testing::TempFolder dir;
    // Traced: updates are 1 (1.0 against 2.0) and 7 (2 against 3, even though abandoned). New to
    // play are 2 (spaces and v ignored, nothing played), 3 (played 1.0) and 8 (unknown status,
    // nothing played). 4 is caught up, 5 completed and 6 not installed.
    auto db = library_with(dir, R"(
        INSERT INTO games (id, title, developer, engine, dev_status, latest_version, added_at, installed_version, played_version)
        VALUES
            (1, 'update', '', 'renPy', 'ongoing', '2.0', 0, '1.0', '1.0'),
            (2, 'same version spelled otherwise', '', 'renPy', 'ongoing', ' V2.0 ', 0, 'v2.0', NULL),
            (3, 'new to play', '', 'renPy', 'completed', '2.0', 0, '2.0', '1.0'),
            (4, 'caught up', '', 'renPy', 'ongoing', '2.0', 0, '2.0', '2.0'),
            (5, 'completed', '', 'renPy', 'completed', '2.0', 0, '2.0', 'v2.0'),
            (6, 'not installed', '', 'renPy', 'ongoing', '2.0', 0, NULL, '1.0'),
            (7, 'another update', '', 'renPy', 'abandoned', '3', 0, '2', NULL),
            (8, 'unknown status', '', 'renPy', 'paused?', '1', 0, '1', NULL);
    )");
    std::size_t updates = 0;
    std::size_t new_to_play = 0;
    auto const games = list_games(db).value();
    for (auto const& game : games) {
        auto const kind = game_standing(game).kind;
        updates += kind == StandingKind::UpdateAvailable ? 1 : 0;
        new_to_play += kind == StandingKind::NewToPlay ? 1 : 0;
    }
    // Fixing the counts here keeps the comparison with standing_counts from passing on two zeros.
    ASSERT_EQ(updates, 2u);
    ASSERT_EQ(new_to_play, 3u);
    auto const counts = standing_counts(db);
    ASSERT_TRUE(counts) << counts.error().message;
    EXPECT_EQ(counts->updates, updates);
    EXPECT_EQ(counts->new_to_play, new_to_play);
}

// An old or hand-edited library may hold bytes that are no UTF-8: every game is still listed,
// with U+FFFD in their place, and the answer is valid JSON.
TEST(LibraryCardsJson, DecodesBytesThatAreNoUtf8)
{
    veskaro::testing::TempFolder dir;
    // Row 1 stores byte strings cast to text in several columns, including the same bytes for
    // latest and installed; row 2 is plain and must still be listed after it.
    auto db = library_with(dir, R"(
        INSERT INTO games (id, title, developer, engine, dev_status, latest_version, added_at, installed_version,
            played_version, notes, labels, cover_file)
        VALUES
            (1, CAST(X'41FF42' AS TEXT), CAST(X'C328' AS TEXT), 'renPy', 'ongoing', CAST(X'312EE0' AS TEXT), 0,
                CAST(X'312EE0' AS TEXT), NULL, CAST(X'EDA080' AS TEXT), CAST(X'5B226180225D' AS TEXT), CAST(X'2F63FE' AS TEXT)),
            (2, 'fine', '', 'renPy', 'ongoing', '1', 0, NULL, NULL, '', '[]', NULL);
    )");

    auto const json = library_cards_json(db, nullptr);
    ASSERT_TRUE(json) << json.error().message;
    auto const cards = nlohmann::ordered_json::parse(*json); // throws on text that is no UTF-8
    ASSERT_EQ(cards.size(), 2u);
    auto const& damaged = cards[0];
    EXPECT_EQ(damaged["title"], "A\uFFFDB");
    EXPECT_EQ(damaged["developer"], "\uFFFD(");
    EXPECT_EQ(damaged["notes"], "\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(damaged["labels"], nlohmann::ordered_json::array({ "a\uFFFD" }));
    EXPECT_EQ(damaged["cover"], "/c\uFFFD");
    // Latest and installed hold the same damaged bytes, so they compare equal; with nothing played
    // the game is new to play, showing the replaced text.
    EXPECT_EQ(damaged["standing"]["kind"], "newToPlay");
    EXPECT_EQ(damaged["standing"]["version"], "1.\uFFFD");
    EXPECT_EQ(cards[1]["title"], "fine");

    // The records read the same way, so every other writer gets valid text too.
    auto const games = list_games(db).value();
    EXPECT_EQ(games[0].title, "A\uFFFDB");
    EXPECT_EQ(games[0].labels, std::vector<std::string> { "a\uFFFD" });
    // A card built from the decoded record writes the same JSON as the database writer produced.
    EXPECT_EQ(cards_text(std::vector { game_card(games[0]) }), "[" + damaged.dump() + "]");
}
