/*
 * Tests the add_game, search_games and add_found commands against fake forum data and a recorded
 * list of forum requests. Each test sets the forum's entries and covers through data and calls a
 * command as the page would. It then checks the answer's JSON, the stored game, the requests in
 * forum.targets() and the count of library:changed events.
 */
#include "forum_fixture.hpp"

#include "app/games/adding.hpp"

namespace veskaro::testing {
namespace {

class AddingTest : public ForumShellTest {
protected:
    // Counts only library:changed among all recorded event names; other events are ignored.
    std::size_t library_changes() const
    {
        std::size_t count = 0;
        for (auto const& name : fake.fakes.events.names())
            count += name == "library:changed" ? 1 : 0;
        return count;
    }
};

TEST_F(AddingTest, ALinkWithATitleAddsTheGameWithItsCover)
{
    data.set_entries({ entry(5, "Other"), entry(123, "My Cool Game", "0.5") });
    data.set_cover("/cover/123", { "image/jpeg", "JPEG" });
    // The input carries surrounding spaces and a post suffix. The command is expected to trim it
    // and take both the thread id 123 and the title part from the link.
    auto answer = call("add_game", { { "input", "  https://f95zone.to/threads/my-cool_game.123/post-9  " } });
    ASSERT_TRUE(answer) << answer.error();
    auto const json = Json::parse(answer->dump());
    EXPECT_EQ(json["added"], true);
    EXPECT_EQ(json["card"]["id"], 123);
    EXPECT_EQ(json["card"]["title"], "My Cool Game");
    EXPECT_EQ(json["card"]["latestVersion"], "0.5");
    EXPECT_EQ(json["card"]["standing"], Json({ { "kind", "notInstalled" } }));
    auto const cover = data_dir() / "covers" / "123.jpg";
    EXPECT_EQ(json["card"]["cover"], cover.string());
    // This add is expected to emit library:changed exactly twice, while answering a game already
    // stored emits none.
    EXPECT_EQ(library_changes(), 2u);
    // The lookup searched the title part of the link.
    ASSERT_FALSE(forum.targets().empty());
    // The slug "my-cool_game" is searched as "my cool game": hyphens and underscores become
    // spaces, URL-encoded as %20.
    EXPECT_NE(forum.targets().front().find("search=my%20cool%20game"), std::string::npos) << forum.targets().front();
}

TEST_F(AddingTest, AGameInTheLibraryIsAnsweredWithoutARequest)
{
    seed_game(123, "Known");
    // A bare id, one with surrounding spaces and a #, a doubled #, and a full link all resolve to
    // 123; since the game is stored, none needs a forum request.
    for (std::string input : { "123", " #123 ", "##123", "https://f95zone.to/threads/known.123/" }) {
        auto answer = call("add_game", { { "input", input } });
        ASSERT_TRUE(answer) << input << ": " << answer.error();
        auto const json = Json::parse(answer->dump());
        EXPECT_EQ(json["added"], false) << input;
        EXPECT_EQ(json["card"]["title"], "Known") << input;
    }
    EXPECT_TRUE(forum.targets().empty());
    EXPECT_EQ(library_changes(), 0u);
}

TEST_F(AddingTest, InputsThatAreNoThreadOrCarryNoTitle)
{
    std::string const not_a_link = "That doesn't look like an F95zone thread link.";
    std::string const no_title = "Paste the whole thread link (the one with the game's name in it), or search by name instead.";
    // Zero, signed, negative or missing ids and non-thread links are not thread links at all. A
    // valid id with no readable title part, including a slug of only punctuation, asks for the
    // whole link instead.
    std::vector<std::pair<std::string, std::string>> const cases {
        { "0", not_a_link },
        { "#0", not_a_link },
        { "+0", not_a_link },
        { "-5", not_a_link },
        { "#", not_a_link },
        { "", not_a_link },
        { "https://f95zone.to/threads/game.0/", not_a_link },
        { "https://f95zone.to/forums/games.2/", not_a_link },
        { "123", no_title },
        { "+123", no_title },
        { "https://f95zone.to/threads/123/", no_title },
        { "https://f95zone.to/threads/-__-.123/", no_title },
    };
    for (auto const& [input, message] : cases) {
        auto answer = call("add_game", { { "input", input } });
        ASSERT_FALSE(answer) << input;
        EXPECT_EQ(answer.error(), message) << input;
    }
    EXPECT_TRUE(forum.targets().empty());
}

TEST_F(AddingTest, AnUnknownThreadAndABusyForum)
{
    data.set_entries({ entry(5, "Other") });
    auto unknown = call("add_game", { { "input", "https://f95zone.to/threads/lost-game.77/" } });
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "Couldn't find that thread in F95zone's game list. Veskaro tracks games from the Games forum.");
    EXPECT_FALSE(game(77));

    // A 429 from the search is answered with the slow-down message rather than a missing thread.
    data.fail_search_with(429);
    auto busy = call("add_game", { { "input", "https://f95zone.to/threads/lost-game.77/" } });
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error(), "F95zone is asking us to slow down; try again later");
}

TEST_F(AddingTest, ACoverThatCantBeFetchedDoesNotFailTheAdd)
{
    data.set_entries({ entry(9, "Coverless") });
    // An HTML body with status 200 stands for a cover that is not an image; the add still succeeds
    // with a null cover.
    data.set_cover("/cover/9", { "text/html", "<html>", 200 });
    auto answer = call("add_game", { { "input", "https://f95zone.to/threads/coverless.9/" } });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE(Json::parse(answer->dump())["card"]["cover"].is_null());
}

TEST_F(AddingTest, SearchThenAddTheFoundEntryAsAnswered)
{
    seed_game(5, "Already Here");
    auto found = entry(8, "Found Game", "2.0");
    // With these prefixes the hit is expected to show engine renPy and devStatus completed, and
    // the stored dev_status follows.
    found.prefixes = { 7, 18 };
    data.set_entries({ found, entry(5, "Already Here") });
    data.set_cover("/cover/8", { "image/png", "PNG" });

    auto hits = call("search_games", { { "query", "found game" } });
    ASSERT_TRUE(hits) << hits.error();
    auto const json = Json::parse(hits->dump());
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json[0].dump(), Json({ { "entry", feed_entry_to_json(found) }, { "engine", "renPy" }, { "devStatus", "completed" }, { "inLibrary", false } }).dump());
    EXPECT_EQ(json[1]["inLibrary"], true);

    // The entry from the search answer is passed back as is, as the page would send it.
    auto added = call("add_found", { { "entry", json[0]["entry"] } });
    ASSERT_TRUE(added) << added.error();
    EXPECT_EQ(Json::parse(added->dump())["added"], true);
    EXPECT_EQ(game(8)->dev_status, DevStatus::Completed);

    // Once in the library, the same entry, even with other details, writes nothing.
    auto changed = found;
    changed.title = "Renamed";
    auto again = call("add_found", { { "entry", feed_entry_to_json(changed) } });
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(Json::parse(again->dump())["added"], false);
    EXPECT_EQ(game(8)->title, "Found Game");
}

TEST_F(AddingTest, AQueryOfStopWordsAnswersAnEmptyListWithoutARequest)
{
    // Every word is a stop word, so nothing is left to search and no request is made.
    auto hits = call("search_games", { { "query", "the and of" } });
    ASSERT_TRUE(hits) << hits.error();
    EXPECT_EQ(hits->dump(), "[]");
    EXPECT_TRUE(forum.targets().empty());
}

}
}
