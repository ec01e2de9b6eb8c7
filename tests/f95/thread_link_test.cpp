/*
 * Tests the thread-link patterns and find_thread_by_title. The patterns are matched directly with
 * RE2 against links of many shapes. The lookup runs against a FakeForum whose handler lists the
 * wanted thread only for one query. searched_words reads back the words each recorded request
 * asked for, so a test can check the exact sequence of ever shorter searches the lookup made and
 * where it stopped.
 */
#include "core/f95/thread_link.hpp"
#include "core/f95/search.hpp"
#include "fake_forum.hpp"

#include <gtest/gtest.h>

using namespace veskaro;
using namespace veskaro::testing;

TEST(ThreadLinks, ThePatternsTakeTheIdAndTitlePart)
{
    struct Case {
        char const* link;
        std::optional<std::string> id;
        std::optional<std::string> slug;
    };
    // The id is the digits after the last dot, or the whole path segment when there is no slug.
    // Matching ignores case, and the scheme may be absent. A query, a fragment or a trailing post
    // path does not become part of the id. A link outside /threads/, or one with no number,
    // matches neither pattern.
    for (auto const& [link, id, slug] : std::initializer_list<Case> {
             { "https://f95zone.to/threads/my-game-v1-2.12345/", "12345", "my-game-v1-2" },
             { "https://f95zone.to/threads/my-game-1.2.final.12345/post-9", "12345", "my-game-1.2.final" },
             { "https://f95zone.to/threads/12345/", "12345", std::nullopt },
             { "https://f95zone.to/threads/game.12345?page=2#post-7", "12345", "game" },
             { "https://f95zone.to/threads/game.12345#post-7", "12345", "game" },
             { "HTTPS://F95ZONE.TO/THREADS/Game.77/", "77", "Game" },
             { "f95zone.to/threads/a.b.c.99", "99", "a.b.c" },
             { "https://f95zone.to/threads/no-number/", std::nullopt, std::nullopt },
             { "https://f95zone.to/forums/games.2/", std::nullopt, std::nullopt },
             { "", std::nullopt, std::nullopt },
         }) {
        std::string captured;
        // A match must capture exactly the expected text. A failed match is right only when the
        // case expects nothing.
        if (RE2::PartialMatch(link, thread_id_regex(), &captured))
            EXPECT_EQ(std::optional(captured), id) << link;
        else
            EXPECT_EQ(id, std::nullopt) << link;
        if (RE2::PartialMatch(link, thread_slug_regex(), &captured))
            EXPECT_EQ(std::optional(captured), slug) << link;
        else
            EXPECT_EQ(slug, std::nullopt) << link;
    }
}

namespace {

// The search words each request asked for.
std::vector<std::string> searched_words(FakeForum const& forum)
{
    std::vector<std::string> words;
    for (auto const& target : forum.targets()) {
        // 7 is the length of "search=", so start points just past the equals sign.
        auto const start = target.find("search=") + 7;
        auto const end = target.find("&sort=");
        auto word = target.substr(start, end - start);
        // Only %20 is undone. The test titles clean down to ASCII letters and spaces, so no other
        // escape appears.
        for (std::size_t at; (at = word.find("%20")) != std::string::npos;)
            word.replace(at, 3, " ");
        words.push_back(word);
    }
    return words;
}

// A forum that lists thread 42 only for the query "alpha beta", and others for every query.
FakeForum::Handler listing_42_for(std::string wanted_query, int fail_on_request = 0)
{
    // The counter sits behind a shared pointer, so every copy of the handler that std::function
    // may make advances the same count.
    auto count = std::make_shared<int>(0);
    return [=](httplib::Request const& request, httplib::Response& response) {
        // Requests count from 1, so a fail_on_request of 0 never fails. The request with that
        // number gets status 429.
        if (++*count == fail_on_request) {
            response.status = 429;
            return;
        }
        // Thread 7 is in every answer, so a search that returns results without 42 must keep
        // going. For the wanted query, 42 appears twice with different titles, to show which
        // occurrence the lookup keeps.
        std::string data = R"([{"threadId":7,"title":"other"})";
        if (request.get_param_value("search") == wanted_query)
            data += R"(,{"threadId":42,"title":"first"},{"threadId":42,"title":"second"})";
        data += "]";
        response.set_content(R"({"status":"ok","msg":{"data":)" + data + "}}", "application/json");
    };
}

}

TEST(FindThreadByTitle, SearchesShorterBeginningsUntilTheThreadTurnsUp)
{
    struct Case {
        char const* title;
        char const* found_by;
        std::vector<std::string> searches;
        bool found;
    };
    // The searches shrink to 6, 4, 3, then 2 words for six words, but to 4, 3, 2, then 1 for four
    // words. The lookup does not simply drop one word each time. A title made only of stop words
    // sends no search and finds nothing. A title that never matches runs down to one word and ends
    // with no thread.
    for (auto const& test : std::initializer_list<Case> {
             { "Alpha Beta Gamma Delta Epsilon Zeta", "alpha beta",
               { "alpha beta gamma delta epsilon zeta", "alpha beta gamma delta", "alpha beta gamma", "alpha beta" }, true },
             { "Alpha Beta", "alpha beta", { "alpha beta" }, true },
             { "Alpha Beta", "nothing", { "alpha beta", "alpha" }, false },
             { "Alpha Beta Gamma Delta", "alpha", { "alpha beta gamma delta", "alpha beta gamma", "alpha beta", "alpha" }, true },
             { "The Of And", "alpha", {}, false },
         }) {
        FakeForum forum(listing_42_for(test.found_by));
        // A 1 ms gap between requests keeps the repeated searches fast.
        auto client = make_client(test_config(forum, std::chrono::milliseconds(1)));
        auto const result = run(find_thread_by_title(*client, test.title, 42));
        // The outer expected holds the search outcome. The inner optional says whether the thread
        // turned up, so a miss is still a success.
        ASSERT_TRUE(result.has_value()) << test.title;
        EXPECT_EQ(searched_words(forum), test.searches) << test.title;
        ASSERT_EQ(result->has_value(), test.found) << test.title;
        if (test.found) {
            EXPECT_EQ((*result)->thread_id, 42u);
            EXPECT_EQ((*result)->title, "first") << "the first occurrence wins";
        }
    }
}

TEST(FindThreadByTitle, TheFirstFailedSearchEndsTheLookup)
{
    // The second request fails. The first search, "alpha beta gamma", runs; "alpha beta" gets a
    // 429. The lookup must return that error without trying "alpha", which would have matched.
    FakeForum forum(listing_42_for("alpha", 2));
    auto client = make_client(test_config(forum, std::chrono::milliseconds(1)));
    auto const result = run(find_thread_by_title(*client, "Alpha Beta Gamma", 42));
    EXPECT_EQ(result, std::unexpected(F95Error::rate_limited()));
    EXPECT_EQ(searched_words(forum), (std::vector<std::string> { "alpha beta gamma", "alpha beta" }));
}

TEST(FindThreadByTitle, ComparesTheSignedIdAsItsUnsigned64Bits)
{
    FakeForum forum([](httplib::Request const&, httplib::Response& response) {
        response.set_content(R"({"status":"ok","msg":{"data":[{"threadId":18446744073709551615,"title":"edge"}]}})", "application/json");
    });
    auto client = make_client(test_config(forum, std::chrono::milliseconds(1)));
    // An id of -1 must match a listed threadId of 2^64-1, since both have all 64 bits set.
    auto const result = run(find_thread_by_title(*client, "edge", -1));
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->title, "edge");
}
