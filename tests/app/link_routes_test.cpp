/*
 * Drives the browser link's JSON routes through real HTTP posts on the LinkShellTest fixture,
 * comparing exact status lines and bodies for the library, add and show paths, and calls the two
 * body readers directly. Games are seeded into the library database before posting. The add
 * route's answer is preset through add_answer, and added_inputs records what the route passed to
 * add_by_link. Refused bodies must also leave added_inputs empty and the window's show count
 * unchanged, so the tests check both the answer and the absence of side effects.
 */
#include "link_testing.hpp"

#include "app/link/routes.hpp"

namespace veskaro::testing {
namespace {

class LinkRoutes : public LinkShellTest { };

// Fixed error bodies for refused add and show requests; the escaped bytes after the colon are
// compared byte for byte with what the routes write.
std::string const EXPECTED_URL = "{\"error\":\"expected {\\\"url\\\": \xE2\x80\xA6}\"}";
std::string const EXPECTED_ID = "{\"error\":\"expected {\\\"id\\\": \xE2\x80\xA6}\"}";

TEST_F(LinkRoutes, LibraryAnswersSummariesInTitleOrderWithSortedKeys)
{
    // An empty library still answers an object with an empty games array, not an error.
    EXPECT_EQ(post("/v1/library").body, R"({"games":[]})");
    // Seeded out of id order and with one lower-case title, so the expected body shows ordering by
    // title that ignores case: Alpha, beta, Gamma, where plain byte order would put beta last.
    seed_game(2, "beta", "2.0", "1.0");
    seed_game(1, "Alpha", "1.0");
    seed_game(3, "Gamma", "3.0", "3.0");
    auto answer = post("/v1/library");
    EXPECT_EQ(answer.status_line, "HTTP/1.1 200 OK");
    // Keys inside each object come out alphabetically, and standing follows the installed version:
    // none gives notInstalled, an older one gives updateAvailable with both versions, and an equal
    // one gives newToPlay.
    EXPECT_EQ(answer.body,
        R"({"games":[)"
        R"({"id":1,"latestVersion":"1.0","standing":{"kind":"notInstalled"},"title":"Alpha"},)"
        R"({"id":2,"latestVersion":"2.0","standing":{"installed":"1.0","kind":"updateAvailable","latest":"2.0"},"title":"beta"},)"
        R"({"id":3,"latestVersion":"3.0","standing":{"kind":"newToPlay","version":"3.0"},"title":"Gamma"}]})");
}

TEST_F(LinkRoutes, LibraryAnswersTheDatabaseFailure)
{
    {
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        // Dropping the table makes the next library query fail; the block ends first so the lock
        // is released before the route needs it.
        ASSERT_TRUE(library->database().execute("DROP TABLE games"));
    }
    auto answer = post("/v1/library");
    EXPECT_EQ(answer.status_line, "HTTP/1.1 400 Bad Request");
    // Only the prefix is fixed here; the text after it is not checked.
    EXPECT_TRUE(nlohmann::json::parse(answer.body)["error"].get<std::string>().starts_with("library database: ")) << answer.body;
}

TEST_F(LinkRoutes, AddAnswersTheAddedFlagAndTheGamesSummary)
{
    GameCard card;
    card.id = 42;
    card.title = "Added game";
    card.latest_version = "0.3";
    add_answer = AddResult { card, true };
    // The extra keys, including a nested url that is a number, are ignored, and only the top-level
    // url string reaches add_by_link.
    auto answer = post("/v1/add", R"({"url": "https://f95zone.to/threads/added-game.42/", "other": [1, {"url": 2}]})");
    EXPECT_EQ(answer.status_line, "HTTP/1.1 200 OK");
    EXPECT_EQ(answer.body, R"({"added":true,"game":{"id":42,"latestVersion":"0.3","standing":{"kind":"notInstalled"},"title":"Added game"}})");
    EXPECT_EQ(added_inputs, std::vector<std::string> { "https://f95zone.to/threads/added-game.42/" });

    // A failing add passes its message through as the error body with status 400.
    add_answer = std::unexpected(std::string("That doesn't look like an F95zone thread link."));
    // An array of one string also counts as the url, as read_add_body's own test below shows.
    answer = post("/v1/add", R"(["not a link"])");
    EXPECT_EQ(answer.status_line, "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(answer.body, R"({"error":"That doesn't look like an F95zone thread link."})");
    EXPECT_EQ(added_inputs.back(), "not a link");
}

TEST_F(LinkRoutes, AddRefusesBodiesWithoutOneTextUrl)
{
    // Each body fails for a different reason: missing or wrong-typed key, empty or cut-off JSON, a
    // duplicated key, trailing text, an array of two, or a bare string.
    for (std::string body : { R"({})", R"({"link": "x"})", R"({"url": 5})", "", "{\"url\": \"x\"", R"({"url": "a", "url": "b"})",
             R"({"url": "x"} trailing)", R"(["a", "b"])", R"("x")" }) {
        auto answer = post("/v1/add", body);
        EXPECT_EQ(answer.status_line, "HTTP/1.1 400 Bad Request") << body;
        EXPECT_EQ(answer.body, EXPECTED_URL) << body;
    }
    EXPECT_TRUE(added_inputs.empty());
}

TEST_F(LinkRoutes, ShowBringsTheWindowUpAndPassesAnyIdOn)
{
    // An id that no seeded game has is still passed on; the route answers ok without looking it
    // up.
    auto answer = post("/v1/show", R"({"id": 987654321})");
    EXPECT_EQ(answer.status_line, "HTTP/1.1 200 OK");
    EXPECT_EQ(answer.body, R"({"ok":true})");
    EXPECT_GE(fake.fakes.window.shows(), 1);
    auto sent = fake.fakes.events.sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().name, "app:show-game");
    // The event payload is the bare number, dumped as JSON.
    EXPECT_EQ(sent.back().payload.dump(), "987654321");
}

TEST_F(LinkRoutes, ShowRefusesIdsThatAreNotWholeNumbers)
{
    auto const shown_before = fake.fakes.window.shows();
    // Refused ids: a string, a fraction, one past the largest signed 64-bit value, null, an empty
    // array, and text that is not JSON.
    for (std::string body : { R"({"id": "5"})", R"({"id": 5.5})", R"({"id": 9223372036854775808})", R"({"id": null})", "[]", "nonsense" }) {
        auto answer = post("/v1/show", body);
        EXPECT_EQ(answer.status_line, "HTTP/1.1 400 Bad Request") << body;
        EXPECT_EQ(answer.body, EXPECTED_ID) << body;
    }
    EXPECT_EQ(fake.fakes.window.shows(), shown_before);
}

TEST(LinkBodies, ReadTheKeyOrTheOnlyElement)
{
    EXPECT_EQ(read_show_body(R"({"id": -3})"), -3);
    EXPECT_EQ(read_show_body(R"([9223372036854775807])"), 9223372036854775807);
    // A duplicated key gives no value rather than either one.
    EXPECT_EQ(read_show_body(R"({"id": 1, "id": 2})"), std::nullopt);
    // Only the top-level url key counts, and spaces around the JSON are allowed.
    EXPECT_EQ(read_add_body(R"( {"x": {"url": 1}, "url": "u"} )"), "u");
}

}
}
