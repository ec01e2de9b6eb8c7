/*
 * Drives scan_folder from start to finish against a fake forum and a fake desktop. The scan walks
 * a games folder, makes a row with a cleaned name guess for each folder holding a program, looks
 * distinct guesses up on the forum, and answers one JSON object with rows, a known count, skipped
 * folders, an error and a stopped flag. The fixture scripts the forum per search text through
 * answer, fail and stall, which the forum handler reads under m_mutex. HookedEvents records every
 * progress event and can run a hook inside it, so a test can call scan_stop at a chosen point of
 * the scan.
 */
#include "app_fakes.hpp"
#include "f95/fake_forum.hpp"

#include <app/await.hpp>
#include <app/events.hpp>
#include <app/games/adding.hpp>
#include <app/messages.hpp>
#include <app/scan/scan_folder.hpp>
#include <core/store/store.hpp>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <thread>
#include <map>
#include <set>

namespace veskaro::testing {

namespace {

// Events are journalled and may trigger a test's action at the moment they are sent, so a test
// can stop a scan exactly before a given row.
class HookedEvents final : public platform::EventSink {
public:
    // Only SCAN_PROGRESS_EVENT payloads are recorded, stored as dumped text so comparisons also
    // pin key order; other events are ignored.
    void emit(std::string_view event, Json const& payload) override
    {
        std::function<void(Json const&)> hook;
        {
            std::lock_guard lock(m_mutex);
            if (event == SCAN_PROGRESS_EVENT)
                m_progress.push_back(payload.dump());
            hook = m_on_progress;
        }
        // The hook is copied under the lock but run after it is released, so a hook that calls
        // scan_stop or on_progress does not block on m_mutex.
        if (hook && event == SCAN_PROGRESS_EVENT)
            hook(payload);
    }
    // Passing nullptr leaves an empty function, which emit skips.
    void on_progress(std::function<void(Json const&)> hook)
    {
        std::lock_guard lock(m_mutex);
        m_on_progress = std::move(hook);
    }
    // Answers a copy, so the caller can inspect it while events keep arriving.
    std::vector<std::string> progress()
    {
        std::lock_guard lock(m_mutex);
        return m_progress;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_progress;
    std::function<void(Json const&)> m_on_progress;
};

// Only the thread id and title; the expected scan output shows the remaining entry fields filled
// with empty or zero values.
Json hit_json(std::uint64_t id, std::string const& title)
{
    return { { "threadId", id }, { "title", title } };
}

class ScanFolderTest : public ::testing::Test {
protected:
    // forum_config is virtual and is called here, after construction, so a subclass's override
    // takes effect.
    void SetUp() override
    {
        auto options = options_for(temp.path() / "data");
        options.forum = forum_config();
        shell = std::make_unique<Shell>(std::move(options));
        auto set_up = shell->setup(desktop);
        ASSERT_TRUE(set_up) << set_up.error();
        std::filesystem::create_directories(games());
    }

    // A zero interval, so the scan's lookups are not spaced apart in time.
    virtual F95Config forum_config() const { return test_config(forum, std::chrono::milliseconds(0)); }

    App& app() { return *shell->app(); }
    std::filesystem::path games() const { return temp.path() / "games"; }

    // A game folder below the games folder holding one program.
    std::filesystem::path add_game_folder(std::string const& folder, std::string const& program)
    {
        auto const path = games() / folder;
        std::filesystem::create_directories(path);
        std::ofstream(path / program) << "x";
        return path;
    }

    // Without a folder the game gets no location; with one it is located at that folder with
    // engine Unknown and a program path that is never written to disk.
    void seed(std::int64_t id, std::string title, std::optional<std::filesystem::path> folder = std::nullopt)
    {
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        ASSERT_TRUE(insert_game(library->database(), id, GameDetails { .title = std::move(title), .latest_version = "1.0" }));
        if (folder) {
            ASSERT_TRUE(set_game_location(library->database(), id, GameLocation { *folder, *folder / "x.exe", LocalEngine::Unknown }));
        }
    }

    // The forum answers each search text with its list; a text in `failing` gets a server error.
    void answer(std::string const& query, Json hits)
    {
        std::lock_guard lock(m_mutex);
        m_answers[query] = std::move(hits);
    }
    // Requests for that text get status 500 and no body.
    void fail(std::string const& query)
    {
        std::lock_guard lock(m_mutex);
        m_failing.insert(query);
    }
    // The forum holds its answer to that text until `release_stalls`, running the hook as the
    // request arrives.
    void stall(std::string const& query, std::function<void()> on_arrival)
    {
        std::lock_guard lock(m_mutex);
        m_stalling[query] = std::move(on_arrival);
    }
    // m_released is never reset, so once released every later stalled text passes straight
    // through; the notify comes after the lock is dropped.
    void release_stalls()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stalling.clear();
            m_released = true;
        }
        m_release.notify_all();
    }

    // Lets any held request return before the fixture's members are destroyed.
    void TearDown() override { release_stalls(); }

    // Reads the "search" parameter of each request the forum saw; if a target had no '?', find
    // gives npos and npos + 1 wraps to 0, so the whole target is parsed.
    std::vector<std::string> queries()
    {
        std::vector<std::string> out;
        for (auto const& request : forum.seen()) {
            httplib::Request parsed;
            auto const question = request.target.find('?');
            httplib::detail::parse_query_text(request.target.substr(question + 1), parsed.params);
            out.push_back(parsed.get_param_value("search"));
        }
        return out;
    }

    // std::nullopt makes the scan ask for a folder through the dialog fake.
    std::expected<Json, std::string> scan(std::optional<std::string> path)
    {
        return run_to_end(scan_folder(app(), std::move(path)));
    }

    std::expected<Json, std::string> scan_games() { return scan(games().string()); }

    TempFolder temp;
    std::mutex m_mutex;
    std::map<std::string, Json> m_answers;
    std::set<std::string> m_failing;
    std::map<std::string, std::function<void()>> m_stalling;
    std::condition_variable m_release;
    bool m_released = false;
    // Stalls, failures and answers are applied in that order for each search text.
    FakeForum forum { [this](httplib::Request const& request, httplib::Response& response) {
        std::unique_lock lock(m_mutex);
        auto const query = request.get_param_value("search");
        if (auto const stalled = m_stalling.find(query); stalled != m_stalling.end()) {
            stalled->second();
            m_release.wait(lock, [this] { return m_released; });
        }
        if (m_failing.contains(query)) {
            response.status = 500;
            return;
        }
        auto const found = m_answers.find(query);
        Json body { { "status", "ok" }, { "msg", { { "data", found == m_answers.end() ? Json::array() : found->second } } } };
        response.set_content(body.dump(), "application/json");
    } };
    FakeDesktop fakes;
    HookedEvents events;
    // Every desktop part is a fake from FakeDesktop except the event sink, which is the hooked
    // journal.
    platform::Desktop desktop { fakes.application, events, fakes.notifier, fakes.opener, fakes.dialogs, fakes.trash, fakes.window,
        fakes.autostart, fakes.tray, fakes.files };
    std::unique_ptr<Shell> shell;
};

}

// Alpha's hit belongs to library game 7, which has no folder, so the row's owner is that game;
// Known is game 8's location and is only counted, and Empty has no program, so it is skipped.
TEST_F(ScanFolderTest, AnswersRowsKnownAndSkippedInDeclaredOrder)
{
    auto const alpha = add_game_folder("Alpha Quest v1.0", "AlphaQuest.exe");
    add_game_folder("Beta Trip", "Game.exe");
    auto const known = add_game_folder("Known", "Known.exe");
    std::filesystem::create_directories(games() / "Empty");
    seed(7, "Alpha Quest");
    seed(8, "Known", known);
    answer("alpha quest", Json::array({ hit_json(7, "Alpha Quest [v1.0]") }));

    auto const result = scan_games();
    ASSERT_TRUE(result) << result.error();
    auto const dir = games().string();
    EXPECT_EQ(result->dump(),
        R"({"dir":")" + dir + R"(","found":[)"
        R"({"folder":")" + alpha.string() + R"(","name":"Alpha Quest v1.0","engine":"unknown","version":"1.0","guess":"Alpha Quest",)"
        R"("hit":{"entry":{"threadId":7,"title":"Alpha Quest [v1.0]","creator":"","version":"","cover":"","ts":0,"prefixes":[]},)"
        R"("engine":"other","devStatus":"ongoing","inLibrary":true},"sure":true,"owner":{"id":7,"title":"Alpha Quest","folder":null}},)"
        R"({"folder":")" + (games() / "Beta Trip").string() + R"(","name":"Beta Trip","engine":"unknown","version":null,"guess":"Beta Trip",)"
        R"("hit":null,"sure":false,"owner":null}],"known":1,"skipped":["Empty"],"error":null,"stopped":false})");
    // One event before the walk with total 0, one per row with the rows done before it, and a last
    // one with an empty name.
    EXPECT_EQ(events.progress(), (std::vector<std::string> { R"({"done":0,"total":0,"name":""})",
                                     R"({"done":0,"total":2,"name":"Alpha Quest v1.0"})", R"({"done":1,"total":2,"name":"Beta Trip"})",
                                     R"({"done":2,"total":2,"name":""})" }));
}

TEST_F(ScanFolderTest, AsksTheForumOncePerDistinctQuery)
{
    add_game_folder("Alpha Quest v1.0", "AlphaQuest.exe");
    add_game_folder("Alpha Quest v2.0", "AlphaQuest.exe");
    // Three names, three full queries; the short ones are never sent once they are used up.
    add_game_folder("Summer Memories Remake/Summer", "SummerDays.exe");
    answer("alpha quest", Json::array({ hit_json(7, "Alpha Quest") }));

    auto const result = scan_games();
    ASSERT_TRUE(result) << result.error();
    // Both Alpha folders share the guess "alpha quest", and the second row gets hit 7 from the one
    // request listed below.
    EXPECT_EQ((*result)["found"][1]["hit"]["entry"]["threadId"], 7);
    EXPECT_EQ(queries(), (std::vector<std::string> { "alpha quest", "summer", "summer memories remake", "summer days" }));
}

TEST_F(ScanFolderTest, AnExactTitleBeatsAnEarlierPrefixMatch)
{
    add_game_folder("Starfall", "Starfall.exe");
    add_game_folder("Moonlit", "Moonlit.exe");
    add_game_folder("Star", "Star.exe");
    answer("starfall", Json::array({ hit_json(1, "Starfall Chronicles"), hit_json(2, "Starfall (Remake)") }));
    answer("moonlit", Json::array({ hit_json(3, "Moonlit Nights"), hit_json(4, "Moonlit Nights 2") }));
    answer("star", Json::array({ hit_json(5, "Starfall Chronicles") }));

    auto const result = scan_games();
    ASSERT_TRUE(result) << result.error();
    auto const& found = (*result)["found"];
    ASSERT_EQ(found.size(), 3u);
    // Rows come in the walk's order: moonlit, star, starfall.
    EXPECT_EQ(found[0]["hit"]["entry"]["threadId"], 3);
    EXPECT_EQ(found[0]["sure"], false);
    EXPECT_EQ(found[1]["hit"], nullptr) << "a four-letter key is no prefix match";
    // Hit 2, listed second, is taken as the exact title of "Starfall" and wins over hit 1, which
    // only starts with the name.
    EXPECT_EQ(found[2]["hit"]["entry"]["threadId"], 2);
    EXPECT_EQ(found[2]["sure"], true);
}

TEST_F(ScanFolderTest, AStopBeforeTheFirstRowLooksNothingUp)
{
    add_game_folder("Alpha", "Alpha.exe");
    add_game_folder("Beta", "Beta.exe");
    // Fires on the first row's event, before any lookup.
    events.on_progress([this](Json const& payload) {
        if (payload["total"] == 2 && payload["done"] == 0)
            (void)scan_stop(app());
    });

    auto const result = scan_games();
    ASSERT_TRUE(result) << result.error();
    for (auto const& row : (*result)["found"]) {
        EXPECT_EQ(row["hit"], nullptr);
        EXPECT_EQ(row["sure"], false);
        EXPECT_EQ(row["owner"], nullptr);
    }
    EXPECT_EQ((*result)["stopped"], true);
    EXPECT_EQ((*result)["error"], nullptr);
    EXPECT_TRUE(forum.seen().empty());
    // The stop still lets every progress event through: the start, two rows and the end.
    EXPECT_EQ(events.progress().size(), 4u);

    // The flag is cleared by the next scan.
    events.on_progress(nullptr);
    // Run with the hook cleared, so nothing stops this second scan.
    EXPECT_EQ((*scan_games())["stopped"], false);
}

// The program's own gap, and a time-out that a wait for it could not hide.
class ScanWithGapTest : public ScanFolderTest {
protected:
    static constexpr std::chrono::milliseconds gap { 500 };

    F95Config forum_config() const override
    {
        auto config = test_config(forum, gap);
        config.timeout = std::chrono::seconds(20);
        return config;
    }
};

TEST_F(ScanWithGapTest, AStopDuringAStalledLookUpEndsTheScanAndItsRequestAtOnce)
{
    for (auto const* name : { "Aaa Game", "Bbb Game", "Ccc Game" })
        add_game_folder(name, "Game.exe");
    answer("aaa game", Json::array({ hit_json(1, "Aaa Game") }));
    answer("ccc game", Json::array({ hit_json(3, "Ccc Game") }));
    // The Stop comes while the forum sits on the second row's request, far inside the client's
    // time-out; the forum never answers it.
    Clock::time_point stopped_at;
    // Runs as the "bbb game" request reaches the forum; the forum then holds that request until
    // TearDown.
    stall("bbb game", [&] {
        stopped_at = Clock::now();
        (void)scan_stop(app());
    });

    auto const result = scan_games();
    auto const answered_at = Clock::now();
    ASSERT_TRUE(result) << result.error();
    // Well under the 20 s time-out: the scan ended on the stop, not by waiting for the stalled
    // reply.
    EXPECT_LT(answered_at - stopped_at, std::chrono::seconds(1));
    auto const& found = (*result)["found"];
    EXPECT_EQ(found[0]["hit"]["entry"]["threadId"], 1);
    EXPECT_EQ(found[1]["hit"], nullptr);
    EXPECT_EQ(found[2]["hit"], nullptr);
    EXPECT_EQ((*result)["error"], nullptr) << "the user stopped it; the forum did not fail";
    EXPECT_EQ((*result)["stopped"], true);

    // The request the Stop left is cancelled: a search by hand goes at the client's next turn,
    // the gap after that request ended, not when the forum would have answered.
    auto const hits = run_to_end(search_games(app(), "Ccc Game"));
    auto const searched_at = Clock::now();
    ASSERT_TRUE(hits) << hits.error();
    EXPECT_EQ((*hits)[0]["entry"]["threadId"], 3);
    // The search went out about one gap after the stop, so it did not wait on the stalled
    // request's reply.
    EXPECT_LT(searched_at - stopped_at, gap + std::chrono::milliseconds(400));
    // Seen as the handlers returned: the stalled one is still held, so the search is the second.
    auto const seen = forum.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(queries(), (std::vector<std::string> { "aaa game", "ccc game" }));
    // The client still keeps its gap after the cancelled request before sending the next one.
    EXPECT_GE(seen[1].start - stopped_at, gap);
}

TEST_F(ScanFolderTest, AForumErrorKeepsTheRowsLookedUpAndEndsTheLookUps)
{
    for (auto const* name : { "Aaa Game", "Bbb Game", "Ccc Game", "Ddd Game" })
        add_game_folder(name, "Game.exe");
    answer("aaa game", Json::array({ hit_json(1, "Aaa Game") }));
    answer("bbb game", Json::array({ hit_json(2, "Bbb Game") }));
    fail("ccc game");
    // A stop after the failure changes nothing.
    events.on_progress([this](Json const& payload) {
        if (payload["name"] == "Ddd Game")
            (void)scan_stop(app());
    });

    auto const result = scan_games();
    ASSERT_TRUE(result) << result.error();
    auto const& found = (*result)["found"];
    EXPECT_EQ(found[0]["hit"]["entry"]["threadId"], 1);
    EXPECT_EQ(found[1]["hit"]["entry"]["threadId"], 2);
    EXPECT_EQ(found[2]["hit"], nullptr);
    EXPECT_EQ(found[3]["hit"], nullptr);
    auto const error = (*result)["error"].get<std::string>();
    EXPECT_TRUE(error.starts_with("Stopped looking games up: ") && error.ends_with(".")) << error;
    // The forum failure is reported as the error, and the later stop does not mark the scan
    // stopped.
    EXPECT_EQ((*result)["stopped"], false);
    // No request was sent for "ddd game": lookups end at the first failure.
    EXPECT_EQ(queries(), (std::vector<std::string> { "aaa game", "bbb game", "ccc game" }));
}

TEST_F(ScanFolderTest, FourHundredFoldersAreScannedAndFourHundredOneRefused)
{
    // Every folder cleans to the name "Same", so the whole scan costs one request.
    for (int i = 1; i <= 400; ++i)
        add_game_folder("Same " + std::to_string(1000 + i).substr(1), "Game.exe");
    auto const result = scan_games();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ((*result)["found"].size(), 400u);
    EXPECT_EQ(forum.seen().size(), 1u);

    add_game_folder("Same 401", "Game.exe");
    // One of the folders is now a known location, yet the 401 folders still count against the
    // limit and the scan is refused.
    seed(1, "Same", games() / "Same 001");
    auto const refused = scan_games();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), games().string() + " holds 401 folders with programs in them. Choose the folder your games are in.");
}

TEST_F(ScanFolderTest, RefusesWhatIsNoFolder)
{
    std::ofstream(games() / "Game-1.0.zip") << "zip";
    struct Case {
        std::string path;
        std::string message;
    };
    auto const missing = (games() / "nowhere").string();
    // A file gets its own advice, a missing path the plain message, and an empty path that message
    // with nothing before it.
    for (auto const& [path, message] : { Case { (games() / "Game-1.0.zip").string(),
                                             "Game-1.0.zip is a file, not a folder. If it's a game's archive, unpack it first, then add the folder." },
             Case { missing, missing + " isn't a folder." }, Case { "", " isn't a folder." } }) {
        auto const result = scan(path);
        ASSERT_FALSE(result) << path;
        EXPECT_EQ(result.error(), message);
    }
    // Refused paths send no progress at all.
    EXPECT_TRUE(events.progress().empty());
}

TEST_F(ScanFolderTest, AskedForAFolderItScansThePickAndACancelAnswersNull)
{
    add_game_folder("Alpha", "Alpha.exe");
    // The dialog fake has no answer yet, so the pick is cancelled and the scan answers null
    // without starting.
    auto const cancelled = scan(std::nullopt);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(*cancelled, nullptr);
    EXPECT_TRUE(events.progress().empty());

    // With a folder queued, the dialog answers it and the scan walks that folder.
    fakes.dialogs.answer(games());
    auto const picked = scan(std::nullopt);
    ASSERT_TRUE(picked) << picked.error();
    EXPECT_EQ((*picked)["dir"], games().string());
    EXPECT_EQ(fakes.dialogs.requests().back().title, SCAN_PICK_TITLE);
}

}
