/*
 * Tests the forum search from its parts up. search_text turns a game name into lower-case search
 * words. percent_encode_query_byte and search_url build the request address. read_search_answer
 * turns the forum's answer into feed entries or an F95Error. search_forum joins all of these
 * against a FakeForum. The fake records every request target, so the tests can check the exact
 * address sent and that no request is made when no search words remain.
 */
#include "core/f95/search.hpp"
#include "fake_forum.hpp"

#include <gtest/gtest.h>

using namespace veskaro;
using namespace veskaro::testing;
using namespace std::chrono_literals;

TEST(SearchText, KeepsLowerCaseWordsWithoutStopWordsOrRepeats)
{
    struct Case {
        char const* name;
        char const* words;
    };
    // Apostrophes, underscores, hyphens, dots, punctuation and the emoji all split words. Repeats
    // are dropped in first-seen order, so "Game game" keeps one "game". Lower-casing leaves ß as
    // it is. Ⅳ, ½, ٣ and the Japanese run each stay a single word. Single letters such as "a" are
    // dropped when they are stop words.
    for (auto const& [name, words] : std::initializer_list<Case> {
             { "The Last of Them: Part 2", "last them part 2" },
             { "Ren'Py Game game", "ren py game" },
             { "the and of, to!! -- ...", "" },
             { "", "" },
             { "   ", "" },
             { "snake_case-name", "snake case name" },
             { "Café ÉCOLE", "café école" },
             { "Straße STRASSE", "straße strasse" },
             { "İstanbul", "i stanbul" }, // the combining dot of the lower-cased İ is no letter
             { "Game Ⅳ ½ ٣", "game ⅳ ½ ٣" },
             { "日本語のゲーム", "日本語のゲーム" },
             { "A game 💖 with love", "game love" },
             { "v0.12.3 Final", "v0 12 3 final" },
             { "To Be Or Not", "" },
         }) {
        auto const result = search_text(name);
        EXPECT_EQ(result, words) << name;
        // Running search_text on its own output must change nothing, so its result is already in
        // final form.
        EXPECT_EQ(search_text(result), result) << name;
    }
}

TEST(SearchText, DropsEveryStopWord)
{
    std::string all;
    // Every stop word is joined with trailing spaces, so together they must reduce to nothing.
    for (auto const word : STOP_WORDS) {
        all += word;
        all += ' ';
    }
    EXPECT_EQ(search_text(all), "");
    // The list size is pinned at 33, so any addition to or removal from STOP_WORDS fails here.
    EXPECT_EQ(STOP_WORDS.size(), 33u);
}

TEST(SearchAddress, EncodesEveryByteOfTheWords)
{
    // Only unreserved bytes pass through. A space becomes %20 rather than '+', and '+' itself is
    // encoded. Each byte of a multibyte character is encoded on its own in upper-case hex, so "é"
    // (bytes C3 A9) becomes %C3%A9.
    EXPECT_EQ(percent_encode_query_byte('a'), "a");
    EXPECT_EQ(percent_encode_query_byte('~'), "~");
    EXPECT_EQ(percent_encode_query_byte(' '), "%20");
    EXPECT_EQ(percent_encode_query_byte('+'), "%2B");
    EXPECT_EQ(percent_encode_query_byte(0xC3), "%C3");
    EXPECT_EQ(percent_encode_query_byte(0x00), "%00");
    // Everything in the query except the search words is fixed: the games category, page 1, sorted
    // by likes, 30 rows.
    EXPECT_EQ(search_url("https://f95zone.to", "café 2"),
        "https://f95zone.to/sam/latest_alpha/latest_data.php?cmd=list&cat=games&page=1&search=caf%C3%A9%202&sort=likes&rows=30");
}

TEST(SearchAnswer, ReadsTheEntriesOrRefusesTheAnswer)
{
    struct Case {
        char const* text;
        std::optional<std::size_t> count; // none: refused
        char const* error_start; // the cause of an unreadable answer, or the words of a refusal
    };
    // A status of "ok" with no msg or no data means no results. Data that is present, though, must
    // be an array of valid entries. A status other than exactly "ok", a missing status, a
    // top-level array, or text that is not JSON is refused. One bad entry fails the whole answer.
    for (auto const& [text, count, error_start] : std::initializer_list<Case> {
             { R"({"status":"ok","msg":{"data":[{"threadId":1,"title":"a"},{"thread_id":2,"title":"b"}]}})", 2, "" },
             { R"({"status":"ok","msg":{"data":[]}})", 0, "" },
             { R"({"status":"ok"})", 0, "" },
             { R"({"status":"ok","msg":{"pages":3}})", 0, "" },
             { R"({"status":"ok","msg":{"data":null}})", std::nullopt, "search results: " },
             { R"({"status":"ok","msg":{"data":{"threadId":1,"title":"a"}}})", std::nullopt, "search results: " },
             { R"({"status":"ok","msg":{"data":[{"threadId":1,"thread_id":1,"title":"a"}]}})", std::nullopt, "search results: " },
             { R"({"status":"ok","msg":{"data":[{"threadId":1,"title":"a","cover":null}]}})", std::nullopt, "search results: " },
             { R"({"status":"OK","msg":{"data":[]}})", std::nullopt, "search was refused" },
             { R"({"status":true})", std::nullopt, "search was refused" },
             { R"({"msg":{"data":[]}})", std::nullopt, "search was refused" },
             { R"([{"status":"ok"}])", std::nullopt, "search was refused" },
             { "<html>nope</html>", std::nullopt, "search: " },
             { R"({"status":"ok","msg":{"data":[{"threadId":1,"title":"a"},{"threadId":2,"title":"b","title":"c"}]}})", std::nullopt, "search results: duplicate field `title`" },
             // A repeated key that is not the entry's own is ignored like any other.
             { R"({"status":"ok","msg":{"data":[{"threadId":1,"title":"a","tags":[1],"tags":[2]},{"threadId":2,"title":"b"}]}})", 2, "" },
             // Outside the entries the last of a repeated key counts, and a leading byte-order mark is skipped.
             { R"({"status":"no","status":"ok","msg":{"data":[{"threadId":1,"title":"a"}],"data":[]}})", 0, "" },
             { "\xEF\xBB\xBF{\"status\":\"ok\"}", 0, "" },
         }) {
        auto const entries = read_search_answer(text);
        if (count) {
            ASSERT_TRUE(entries.has_value()) << text << ": " << describe_f95_error(entries.error());
            EXPECT_EQ(entries->size(), *count) << text;
        } else {
            ASSERT_FALSE(entries.has_value()) << text;
            EXPECT_EQ(entries.error().kind, F95Error::Kind::Unexpected) << text;
            auto const& error = entries.error();
            // An empty cause marks a refusal, whose user-facing detail is fixed text. A non-empty
            // cause marks an unreadable answer.
            if (error.cause.empty()) {
                EXPECT_EQ(error.detail, error_start) << text;
            } else {
                // The reader's words go to the log; the user reads what they can act on.
                EXPECT_TRUE(error.cause.starts_with(error_start)) << text << ": " << error.cause;
                EXPECT_EQ(error.detail, UNREADABLE_ANSWER_TEXT) << text;
            }
        }
    }
}

TEST(SearchForum, AsksForTheCleanedWordsAndKeepsTheForumsOrder)
{
    FakeForum forum([](httplib::Request const&, httplib::Response& response) {
        // Every request gets the same two entries, listed with the higher id first.
        response.set_content(R"({"status":"ok","msg":{"data":[{"threadId":9,"title":"Z"},{"threadId":3,"title":"A"}]}})", "application/json");
    });
    auto client = make_client(test_config(forum));

    // The name is cleaned by search_text before it is encoded, so the forum is asked for "last
    // them part 2".
    auto const entries = run(search_forum(*client, "The Last of Them: Part 2"));
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 2u);
    // The entries keep the forum's order (9, then 3) and are not sorted by id.
    EXPECT_EQ((*entries)[0].thread_id, 9u);
    EXPECT_EQ((*entries)[1].thread_id, 3u);
    EXPECT_EQ(forum.targets(),
        std::vector<std::string> { "/sam/latest_alpha/latest_data.php?cmd=list&cat=games&page=1&search=last%20them%20part%202&sort=likes&rows=30" });

    // No search words: no request at all.
    auto const none = run(search_forum(*client, "the of -- !"));
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
    // The count is still one, because the search with no words sent nothing.
    EXPECT_EQ(forum.seen().size(), 1u);
}

TEST(SearchForum, AnswersTheClientsErrorUnchanged)
{
    // The client maps status 429 to rate_limited. search_forum must hand that same error back
    // without wrapping it.
    FakeForum forum([](httplib::Request const&, httplib::Response& response) { response.status = 429; });
    auto client = make_client(test_config(forum));
    EXPECT_EQ(run(search_forum(*client, "anything")), std::unexpected(F95Error::rate_limited()));
}
