/*
 * Tests the game library store against a fresh library file per test. SetUp opens the library, and
 * each test then writes either through the store functions or through raw SQL on the same file,
 * and reads back through get_game, list_games and the other store readers. Raw SQL plants values
 * the store would not write itself, such as wrong storage types, out-of-range ratings, odd label
 * texts or an old schema, so the reading rules are checked on their own. raw_query answers through
 * a separate connection, so those assertions look at the file as stored rather than at what the
 * store returns.
 */
#include "core/store/card.hpp"
#include "core/store/library.hpp"
#include "core/store/store.hpp"

#include "store_support.hpp"

#include <gtest/gtest.h>

using namespace veskaro;
using veskaro::testing::raw_exec;
using veskaro::testing::raw_query;
using veskaro::testing::TempFolder;

namespace {

// Fixture giving each test its own folder, library file and open Database; m_db stays empty until
// SetUp moves the opened database in.
class StoreTest : public ::testing::Test {
protected:
    // A fatal assertion here ends SetUp, and googletest then skips the test body, so db() is only
    // used after a successful open.
    void SetUp() override
    {
        auto db = open_library(m_file);
        ASSERT_TRUE(db) << db.error().message;
        m_db.emplace(std::move(*db));
    }

    // Dereferences m_db without a check, which holds only because SetUp succeeded.
    Database& db() { return *m_db; }
    std::filesystem::path const& file() const { return m_file; }

    // Inserts a bare row through raw SQL; `extra` sets further columns, e.g. "rating = 9".
    void raw_game(std::int64_t id, std::string const& extra = "")
    {
        // Fills only the columns that are NOT NULL without a default and gives the title "g<id>".
        // `extra` is spliced in as raw SQL through a second statement, e.g. raw_game(2, "rating =
        // 9") also runs "UPDATE games SET rating = 9 WHERE id = 2;".
        raw_exec(m_file, "INSERT INTO games (id, title, engine, dev_status, latest_version, added_at) VALUES ("
                + std::to_string(id) + ", 'g" + std::to_string(id) + "', 'other', 'ongoing', '1.0', 0);"
                + (extra.empty() ? "" : "UPDATE games SET " + extra + " WHERE id = " + std::to_string(id) + ";"));
    }

    // Checks both that the query worked and that a row exists, then returns a default Game on
    // failure so the test reports EXPECT failures instead of dereferencing an empty result.
    Game read(std::int64_t id)
    {
        auto game = get_game(db(), id);
        EXPECT_TRUE(game) << game.error().message;
        EXPECT_TRUE(game && game->has_value());
        return game && *game ? **game : Game {};
    }

    TempFolder m_dir;
    // m_file's initializer uses m_dir, and members initialize in declaration order, so m_dir must
    // stay declared first.
    std::filesystem::path m_file { m_dir.path() / "library.sqlite3" };
    std::optional<Database> m_db;
};

// Sets every field of GameDetails so that a round trip exercises each of those columns.
GameDetails full_details()
{
    return GameDetails {
        .title = "Eternum",
        .latest_version = "0.8",
        .developer = "Caribdis",
        .thread_updated = "2025-01-31",
        .cover_url = "https://attachments.f95zone.to/1.jpg",
        .dev_status = DevStatus::OnHold,
        .engine = Engine::RenPy,
    };
}

}

// added_at must fall between the clock reads taken before and after the insert, and details_at and
// checked_at must equal it exactly.
TEST_F(StoreTest, InsertedGameReadsBackWithDefaultsAndOneTimestamp)
{
    auto const before = now_unix_secs();
    ASSERT_TRUE(insert_game(db(), 1234, full_details()));
    auto const after = now_unix_secs();

    auto const game = read(1234);
    EXPECT_EQ(game.id, 1234);
    EXPECT_EQ(game.title, "Eternum");
    EXPECT_EQ(game.developer, "Caribdis");
    EXPECT_EQ(game.engine, Engine::RenPy);
    EXPECT_EQ(game.dev_status, DevStatus::OnHold);
    EXPECT_EQ(game.latest_version, "0.8");
    EXPECT_EQ(game.thread_updated, "2025-01-31");
    EXPECT_EQ(game.cover_url, "https://attachments.f95zone.to/1.jpg");
    EXPECT_EQ(game.changelog, std::nullopt);
    EXPECT_EQ(game.cover_file, std::nullopt);
    EXPECT_EQ(game.installed_version, std::nullopt);
    EXPECT_GE(game.added_at, before);
    EXPECT_LE(game.added_at, after);
    EXPECT_EQ(game.details_at, game.added_at);
    EXPECT_EQ(game.checked_at, game.added_at);
    EXPECT_EQ(game.sessions, 0);
    // Enums are stored as lower camel case texts, and labels start as the empty JSON array.
    EXPECT_EQ(raw_query(file(), "SELECT engine, dev_status, labels FROM games")[0],
        (std::vector<std::string> { "renPy", "onHold", "[]" }));

    auto const duplicate = insert_game(db(), 1234, full_details());
    ASSERT_FALSE(duplicate);
    // A duplicate id fails, and the error carries SQLite's constraint message unchanged.
    EXPECT_EQ(duplicate.error().message, "UNIQUE constraint failed: games.id");

    // A title-only insert leaves the optional texts NULL and the engine at Other.
    EXPECT_TRUE(insert_game(db(), 5, GameDetails { .title = "Sparse" }));
    auto const sparse = read(5);
    EXPECT_EQ(sparse.thread_updated, std::nullopt);
    EXPECT_EQ(sparse.cover_url, std::nullopt);
    EXPECT_EQ(sparse.engine, Engine::Other);
}

TEST_F(StoreTest, GetGameAndExistsAnswerNoneForAMissingId)
{
    // A missing id is a successful read holding an empty optional, not an error.
    auto const missing = get_game(db(), 99);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->has_value());
    EXPECT_FALSE(game_exists(db(), 99).value());
    // game_exists also sees rows written through raw SQL rather than through the store.
    raw_game(99);
    EXPECT_TRUE(game_exists(db(), 99).value());
}

TEST_F(StoreTest, UpdatesRoundTrip)
{
    raw_game(1);
    ASSERT_TRUE(set_installed_version(db(), 1, "0.5"));
    ASSERT_TRUE(set_played_version(db(), 1, "0.4"));
    ASSERT_TRUE(set_cover_file(db(), 1, "/covers/1.jpg"));
    // The byte 0xFF is not valid UTF-8, so the path tests bytes that no text decoding could carry
    // through unchanged.
    ASSERT_TRUE(set_game_location(db(), 1, GameLocation { "/games/A \xFF", "/games/A \xFF/a.sh", LocalEngine::RpgMakerMz }));
    // set_latest_version also stamps checked_at with the time it is given, 111 here.
    ASSERT_TRUE(set_latest_version(db(), 1, "0.6", 111));
    ASSERT_TRUE(set_game_notes(db(), 1, "line 1\nline 2"));
    auto game = read(1);
    EXPECT_EQ(game.installed_version, "0.5");
    EXPECT_EQ(game.played_version, "0.4");
    EXPECT_EQ(game.cover_file, "/covers/1.jpg");
    // Paths read back byte for byte, so they still name the folder; the page gets them decoded.
    EXPECT_EQ(game.game_dir, "/games/A \xFF");
    EXPECT_EQ(game.launch_path, "/games/A \xFF/a.sh");
    // game_card decodes for display and turns the invalid byte 0xFF into U+FFFD, EF BF BD.
    EXPECT_EQ(game_card(game).folder, "/games/A \xEF\xBF\xBD");
    EXPECT_EQ(game_card(game).launch, "/games/A \xEF\xBF\xBD/a.sh");
    EXPECT_EQ(game.local_engine, LocalEngine::RpgMakerMz);
    EXPECT_EQ(game.latest_version, "0.6");
    EXPECT_EQ(game.checked_at, 111);
    EXPECT_EQ(game.notes, "line 1\nline 2");

    // Passing nullopt writes SQL NULL, and clearing the location clears all three of its columns;
    // the raw query shows the text "NULL" that raw_query uses for SQL NULL.
    ASSERT_TRUE(set_installed_version(db(), 1, std::nullopt));
    ASSERT_TRUE(set_played_version(db(), 1, std::nullopt));
    ASSERT_TRUE(set_cover_file(db(), 1, std::nullopt));
    ASSERT_TRUE(set_game_location(db(), 1, std::nullopt));
    game = read(1);
    EXPECT_EQ(game.installed_version, std::nullopt);
    EXPECT_EQ(game.played_version, std::nullopt);
    EXPECT_EQ(game.cover_file, std::nullopt);
    EXPECT_EQ(game.game_dir, std::nullopt);
    EXPECT_EQ(game.launch_path, std::nullopt);
    EXPECT_EQ(game.local_engine, std::nullopt);
    EXPECT_EQ(raw_query(file(), "SELECT installed_version, game_dir, local_engine FROM games")[0],
        (std::vector<std::string> { "NULL", "NULL", "NULL" }));

    // A details refresh replaces the fields and the cover file, and sets both details_at and
    // checked_at to 222.
    ASSERT_TRUE(update_game_details(db(), 1, full_details(), "/covers/1.png", 222));
    game = read(1);
    EXPECT_EQ(game.title, "Eternum");
    EXPECT_EQ(game.engine, Engine::RenPy);
    EXPECT_EQ(game.cover_file, "/covers/1.png");
    EXPECT_EQ(game.details_at, 222);
    EXPECT_EQ(game.checked_at, 222);

    ASSERT_TRUE(delete_game(db(), 1));
    EXPECT_FALSE(game_exists(db(), 1).value());
}

TEST_F(StoreTest, UpdatesOfAMissingIdSucceedAndChangeNothing)
{
    raw_game(1);
    // None of these calls reports that id 2 is absent. The query then shows one row whose rating
    // is still 0 and whose cover_file is still NULL.
    EXPECT_TRUE(set_cover_file(db(), 2, "/x"));
    EXPECT_TRUE(set_game_rating(db(), 2, 3));
    EXPECT_TRUE(add_play_session(db(), 2, 10));
    EXPECT_TRUE(delete_game(db(), 2));
    EXPECT_EQ(raw_query(file(), "SELECT count(*), max(rating), max(cover_file) FROM games")[0],
        (std::vector<std::string> { "1", "0", "NULL" }));
}

TEST_F(StoreTest, RatingIsClampedOnWriteAndOnRead)
{
    raw_game(1);
    // Writes are clamped to 0..5, e.g. 200 and 6 both store 5. The uint8_t cast keeps 200 in range
    // of the parameter type.
    for (auto const& [given, stored] : { std::pair { 200, 5 }, { 0, 0 }, { 4, 4 }, { 6, 5 } }) {
        ASSERT_TRUE(set_game_rating(db(), 1, static_cast<std::uint8_t>(given)));
        EXPECT_EQ(raw_query(file(), "SELECT rating FROM games")[0][0], std::to_string(stored)) << given;
    }
    // Reads clamp as well, so values planted by raw SQL read as 9 → 5 and -3 → 0.
    raw_game(2, "rating = 9");
    raw_game(3, "rating = -3");
    EXPECT_EQ(read(2).rating, 5);
    EXPECT_EQ(read(3).rating, 0);
}

TEST_F(StoreTest, PlaySessionsAddTimeAndCountEvenAtZero)
{
    raw_game(1);
    auto const before = now_unix_secs();
    ASSERT_TRUE(add_play_session(db(), 1, 90));
    // A negative duration adds no time but still counts, so the three calls give 90 + 0 + 0 = 90
    // seconds and 3 sessions.
    ASSERT_TRUE(add_play_session(db(), 1, -10));
    ASSERT_TRUE(add_play_session(db(), 1, 0));
    auto const game = read(1);
    EXPECT_EQ(game.playtime_secs, 90);
    EXPECT_EQ(game.sessions, 3);
    ASSERT_TRUE(game.last_played);
    EXPECT_GE(*game.last_played, before);
    EXPECT_LE(*game.last_played, now_unix_secs());
}

TEST_F(StoreTest, StoredTextsAndFlagsFollowTheReadingRules)
{
    struct Case { char const* set; Engine engine; DevStatus status; std::optional<LocalEngine> local; };
    // Engine texts match case-sensitively, so 'RENPY' reads as Other. An unknown status reads as
    // Ongoing, an unknown local engine as Unknown, and NULL local_engine as nullopt.
    Case const cases[] = {
        { "engine = 'RENPY'", Engine::Other, DevStatus::Ongoing, std::nullopt },
        { "engine = 'wolfRpg', dev_status = 'on hold'", Engine::WolfRpg, DevStatus::Ongoing, std::nullopt },
        { "dev_status = 'abandoned', local_engine = 'unknown'", Engine::Other, DevStatus::Abandoned, LocalEngine::Unknown },
        { "local_engine = 'flash'", Engine::Other, DevStatus::Ongoing, LocalEngine::Unknown },
        { "local_engine = 'rpgMakerXp'", Engine::Other, DevStatus::Ongoing, LocalEngine::RpgMakerXp },
    };
    std::int64_t id = 0;
    for (auto const& c : cases) {
        raw_game(++id, c.set);
        auto const game = read(id);
        EXPECT_EQ(game.engine, c.engine) << c.set;
        EXPECT_EQ(game.dev_status, c.status) << c.set;
        EXPECT_EQ(game.local_engine, c.local) << c.set;
    }
}

TEST_F(StoreTest, LabelsAndMutedFollowTheReadingRules)
{
    struct Case { char const* labels; std::vector<std::string> read; };
    Case const cases[] = {
        { "'[\"a\",\"b c\"]'", { "a", "b c" } },
        { "' [\"x\"] '", { "x" } },
        { "'not json'", {} },
        { "'[1,2]'", {} },
        { "'[\"a\",1]'", {} },
        { "'{\"a\":\"b\"}'", {} },
        { "'[\"a\"] trailing'", {} },
        { "''", {} },
        { "' [ \"a\" , \"b\" ] '", { "a", "b" } },
        { "'[]  '", {} },
        { "'[\"a\",]'", {} },
        { "'[\"a\" \"b\"]'", {} },
        { "'[\"a\"]]'", {} },
        { "'[\"a\\\"b\", \"\\u00e9\\n\"]'", { "a\"b", "\xC3\xA9\n" } },
        { "'[\"caf\xC3\xA9\"]'", { "caf\xC3\xA9" } },
        { "'[\"tab\there\"]'", {} }, // a raw control character is no valid JSON string
        { "'[\"unterminated]'", {} },
        { "'\xEF\xBB\xBF[\"a\"]'", {} }, // a byte-order mark is no white space
        { "CAST(x'5b2261225d00' AS TEXT)", {} }, // nor is a zero byte after the array
        { "CAST(x'5b2261225d0078' AS TEXT)", {} },
        { "CAST(x'5b2261225d' AS TEXT)", { "a" } },
    };
    std::int64_t id = 0;
    for (auto const& c : cases) {
        raw_game(++id, std::string("labels = ") + c.labels);
        EXPECT_EQ(read(id).labels, c.read) << c.labels;
    }
    // Any nonzero muted value reads as true.
    raw_game(100, "muted = 2");
    raw_game(101, "muted = 0");
    EXPECT_TRUE(read(100).muted);
    EXPECT_FALSE(read(101).muted);
}

TEST_F(StoreTest, AValueOfTheWrongStorageTypeFailsTheRead)
{
    struct Case { char const* set; char const* message; };
    // The error names the column and both the found and the expected storage type.
    Case const cases[] = {
        { "added_at = 'yesterday'", "column \"added_at\" holds text where an integer is expected" },
        { "rating = '5 stars'", "column \"rating\" holds text where an integer is expected" },
        { "details_at = 1.5", "column \"details_at\" holds a real number where an integer is expected" },
        { "cover_file = x'01'", "column \"cover_file\" holds a blob where text is expected" },
        { "labels = x'5b5d'", "column \"labels\" holds a blob where text is expected" },
    };
    for (auto const& c : cases) {
        // Clearing the table between cases lets each case reuse ids 1 and 2.
        raw_exec(file(), "DELETE FROM games;");
        raw_game(1, c.set);
        auto const game = get_game(db(), 1);
        ASSERT_FALSE(game) << c.set;
        EXPECT_EQ(game.error().message, c.message);

        // One unreadable row fails the whole list, however many rows read well.
        raw_game(2);
        auto const list = list_games(db());
        ASSERT_FALSE(list);
        EXPECT_EQ(list.error().message, c.message);
    }
}

TEST_F(StoreTest, AMissingColumnOrANullInARequiredOneFailsTheRead)
{
    // A library left at version 2 by hand, read without migration.
    TempFolder other;
    auto const file = other.path() / "v2.sqlite3";
    raw_exec(file, std::string(veskaro::testing::schema_v1) + veskaro::testing::schema_v2_additions
            + "INSERT INTO games (id, title, engine, dev_status, latest_version, added_at)"
              " VALUES (1, 't', 'other', 'ongoing', '1', 0);");
    // Database::open gives a plain connection, so the missing notes column shows up at read time.
    auto db = Database::open(file);
    ASSERT_TRUE(db);
    auto game = get_game(*db, 1);
    ASSERT_FALSE(game);
    EXPECT_EQ(game.error().message, "no column named \"notes\"");

    // A games table of another program, without NOT NULL, holding a NULL title.
    auto const foreign = other.path() / "foreign.sqlite3";
    // Columns declared without a type keep stored values as given, so the 7 in developer stays an
    // integer and trips the type check.
    raw_exec(foreign, "CREATE TABLE games (id INTEGER PRIMARY KEY, title, developer, engine, dev_status,"
                      " latest_version, thread_updated, changelog, cover_url, cover_file, installed_version,"
                      " played_version, added_at, details_at, checked_at, game_dir, launch_path, local_engine,"
                      " playtime_secs, sessions, last_played, notes, rating, labels, muted);"
                      "INSERT INTO games VALUES (1, NULL, '', 'other', 'ongoing', '1', NULL, NULL, NULL, NULL,"
                      " NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, 0, 0, NULL, '', 0, '[]', 0);"
                      "INSERT INTO games VALUES (2, 't', 7, 'other', 'ongoing', '1', NULL, NULL, NULL, NULL,"
                      " NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, 0, 0, NULL, '', 0, '[]', 0);");
    db = Database::open(foreign);
    ASSERT_TRUE(db);
    game = get_game(*db, 1);
    ASSERT_FALSE(game);
    EXPECT_EQ(game.error().message, "column \"title\" holds NULL where text is expected");
    game = get_game(*db, 2);
    ASSERT_FALSE(game);
    EXPECT_EQ(game.error().message, "column \"developer\" holds an integer where text is expected");
}

TEST_F(StoreTest, ListSortsTitlesFoldingOnlyAToZ)
{
    // The titles mix ASCII case with two-byte UTF-8 letters. É (C3 89) sorts after "zeta" because
    // 0xC3 > 0x7A, and before é (C3 A9) because 0x89 < 0xA9.
    char const* titles[] = { "beta", "Alpha", "\xC3\x89" "clair", "zeta", "\xC3\xA9t\xC3\xA9", "Gamma", "_under" };
    std::int64_t id = 0;
    for (auto const* title : titles)
        ASSERT_TRUE(insert_game(db(), ++id, GameDetails { .title = title }));
    auto const games = list_games(db());
    ASSERT_TRUE(games) << games.error().message;
    std::vector<std::string> sorted;
    for (auto const& game : *games)
        sorted.push_back(game.title);
    // NOCASE folds A to Z to lower case, so "_" (0x5F) sorts before every letter; other letters by code.
    EXPECT_EQ(sorted, (std::vector<std::string> { "_under", "Alpha", "beta", "Gamma", "zeta", "\xC3\x89" "clair", "\xC3\xA9t\xC3\xA9" }));
}

TEST_F(StoreTest, ListsIdsAscending)
{
    // Inserted as 30, 10, 20 so that ascending output cannot come from insertion order.
    for (auto const id : { 30, 10, 20 })
        raw_game(id);
    EXPECT_EQ(list_game_ids(db()).value(), (std::vector<std::int64_t> { 10, 20, 30 }));
}

TEST_F(StoreTest, SettingsRoundTrip)
{
    // An unset key reads as an empty optional, not an error.
    EXPECT_EQ(meta_get(db(), "last_check").value(), std::nullopt);
    ASSERT_TRUE(meta_set(db(), "last_check", "100"));
    ASSERT_TRUE(meta_set(db(), "last_check", "200"));
    EXPECT_EQ(meta_get(db(), "last_check").value(), "200");
    // A second set overwrites the same key instead of adding a row.
    EXPECT_EQ(raw_query(file(), "SELECT count(*) FROM meta")[0][0], "1");
    ASSERT_TRUE(meta_delete(db(), "last_check"));
    // Deleting a key that was never set still succeeds.
    ASSERT_TRUE(meta_delete(db(), "never_set"));
    EXPECT_EQ(meta_get(db(), "last_check").value(), std::nullopt);
}

TEST(LabelsJson, WritesCompactEscapedArrays)
{
    struct Case { std::vector<std::string> labels; std::string json; };
    Case const cases[] = {
        { {}, "[]" },
        { { "a" }, "[\"a\"]" },
        { { "say \"hi\"", "b" }, "[\"say \\\"hi\\\"\",\"b\"]" },
        { { "back\\slash" }, "[\"back\\\\slash\"]" },
        { { "\b\t\n\f\r\x01\x1F" }, "[\"\\b\\t\\n\\f\\r\\u0001\\u001f\"]" },
        { { "caf\xC3\xA9 \xF0\x9F\x8E\xAE /\x7F" }, "[\"caf\xC3\xA9 \xF0\x9F\x8E\xAE /\x7F\"]" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(labels_json(c.labels), c.json);
}

TEST(LabelsJson, WrittenLabelsReadBack)
{
    TempFolder dir;
    auto db = open_library(dir.path() / "l.sqlite3");
    ASSERT_TRUE(db);
    ASSERT_TRUE(insert_game(*db, 1, GameDetails { .title = "t" }));
    std::vector<std::string> const labels { "a \"b\"", "tab\there", "\xE2\x98\x85" };
    // Binds the labels_json text directly, so the test checks that the writer's output is accepted
    // by the reader. The tab becomes \t there, unlike the raw tab rejected in the reading-rules
    // test.
    auto statement = db->prepare("UPDATE games SET labels = ?2 WHERE id = ?1");
    ASSERT_TRUE(statement);
    ASSERT_TRUE(statement->bind_integer(1, 1));
    ASSERT_TRUE(statement->bind_text(2, labels_json(labels)));
    ASSERT_TRUE(statement->run());
    EXPECT_EQ(get_game(*db, 1).value()->labels, labels);
}
