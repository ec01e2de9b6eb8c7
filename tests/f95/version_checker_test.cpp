/*
 * Tests fetching the latest versions from the forum's version checker, and reading its answers. A
 * FakeForum built by checker() answers each id in the threads parameter with "v" followed by the
 * id, or refuses one chosen request. That lets the tests check how ids are split into requests,
 * that a refused or failed batch ends the whole check with one error, and which answer wins for an
 * id repeated across batches. read_version_answer is also tested on its own: which entries it
 * keeps, which refusals count as no versions, and which answers are unreadable.
 */
#include "core/f95/version_checker.hpp"
#include "fake_forum.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <numeric>

using namespace veskaro;
using namespace veskaro::testing;

namespace {

std::vector<std::int64_t> ids_from_1(std::size_t count)
{
    // The ids run 1 to count in order, so batch i covers ids from i*100+1 upward.
    std::vector<std::int64_t> ids(count);
    std::iota(ids.begin(), ids.end(), 1);
    return ids;
}

// A checker that answers "v<id>" for every id asked, refusing the request numbered `fail_on`.
FakeForum::Handler checker(int fail_on = 0)
{
    // The counter is shared by every copy of the handler. Requests count from 1, so a fail_on of 0
    // never refuses.
    auto count = std::make_shared<int>(0);
    return [=](httplib::Request const& request, httplib::Response& response) {
        if (++*count == fail_on) {
            // A refusal is an ordinary HTTP answer whose status field is "error" and whose msg
            // gives the reason. The checker must turn that into its own refusal error.
            response.set_content(R"({"status":"error","msg":"Too many threads"})", "application/json");
            return;
        }
        nlohmann::json msg = nlohmann::json::object();
        auto const ids = request.get_param_value("threads");
        std::size_t start = 0;
        while (start < ids.size()) {
            auto end = ids.find(',', start);
            if (end == std::string::npos)
                end = ids.size();
            auto const id = ids.substr(start, end - start);
            // Each id text is used unparsed as the key, so the answer echoes exactly the id text
            // that was asked for.
            msg[id] = "v" + id;
            start = end + 1;
        }
        response.set_content(nlohmann::json { { "status", "ok" }, { "msg", msg } }.dump(), "application/json");
    };
}

}

TEST(VersionChecker, AsksInBatchesOfAHundred)
{
    struct Case {
        std::size_t ids;
        std::vector<std::size_t> batch_sizes;
    };
    // A batch holds at most a hundred ids, so 250 ids go out as 100, 100 and 50. Zero ids make no
    // request at all.
    for (auto const& [count, batch_sizes] : std::initializer_list<Case> {
             { 0, {} },
             { 1, { 1 } },
             { 100, { 100 } },
             { 101, { 100, 1 } },
             { 250, { 100, 100, 50 } },
         }) {
        FakeForum forum(checker());
        auto client = make_client(test_config(forum, std::chrono::milliseconds(1)));
        auto const versions = run(fetch_latest_versions(*client, ids_from_1(count)));
        ASSERT_TRUE(versions.has_value()) << count;
        EXPECT_EQ(versions->size(), count);
        if (count > 0) {
            // The first and last entries of the result must be ids 1 and count, each with its "v"
            // version.
            EXPECT_EQ(versions->begin()->second, "v1");
            EXPECT_EQ(versions->rbegin()->second, "v" + std::to_string(count));
        }
        auto const targets = forum.targets();
        ASSERT_EQ(targets.size(), batch_sizes.size()) << count;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            std::string expected = "/sam/checker.php?threads=";
            for (std::size_t id = i * 100 + 1; id <= i * 100 + batch_sizes[i]; ++id)
                expected += (id == i * 100 + 1 ? "" : ",") + std::to_string(id);
            EXPECT_EQ(targets[i], expected);
        }
    }
}

TEST(VersionChecker, AFailedBatchAnswersNothingAndEndsTheCheck)
{
    // The second request is refused, so the first batch's versions are dropped and the third batch
    // is never sent.
    FakeForum forum(checker(2));
    auto client = make_client(test_config(forum, std::chrono::milliseconds(1)));
    auto const versions = run(fetch_latest_versions(*client, ids_from_1(250)));
    EXPECT_EQ(versions, std::unexpected(F95Error::unexpected("F95zone refused the version check: Too many threads")));
    EXPECT_EQ(forum.seen().size(), 2u);
}

TEST(VersionChecker, AFailedFetchIsTheErrorUnchanged)
{
    FakeForum forum([](httplib::Request const&, httplib::Response& response) {
        // The client reports a 503 carrying that page title as challenge(), and the checker must
        // pass it through unchanged.
        response.status = 503;
        response.set_content("<title>Just a moment...</title>", "text/html");
    });
    auto client = make_client(test_config(forum, std::chrono::milliseconds(1)));
    EXPECT_EQ(run(fetch_latest_versions(*client, { 5 })), std::unexpected(F95Error::challenge()));
}

TEST(VersionChecker, TheQueriesNameEachBatchsIds)
{
    std::vector<std::int64_t> const ids { 12, 345, 6789 };
    // Three ids fit in one query. An empty list gives no queries.
    EXPECT_EQ(version_batch_queries(ids), std::vector<std::string> { "threads=12,345,6789" });
    EXPECT_TRUE(version_batch_queries({}).empty());
}

TEST(VersionAnswer, KeepsRealVersionsAndSkipsTheRest)
{
    // Kept: "unknown" and " Unknown", since only the exact "Unknown" is skipped. Also kept: "+8",
    // read as id 8, with its version text spaces intact, and id 2^64-1, stored as -1. Skipped:
    // "Unknown", empty or blank versions, and numbers, null or objects in place of a string.
    auto const versions = read_version_answer(R"({"status":"ok","msg":{
        "12":"0.4.1", "345":"Unknown", "1":"", "2":"   ", "3":"unknown", "4":" Unknown", "5":7, "6":null,
        "7":{"v":"1"}, "+8":"v8 ", "18446744073709551615":"max"}})");
    ASSERT_TRUE(versions.has_value()) << describe_f95_error(versions.error());
    EXPECT_EQ(*versions, (LatestVersions { { -1, "max" }, { 3, "unknown" }, { 4, " Unknown" }, { 8, "v8 " }, { 12, "0.4.1" } }));
}

TEST(VersionAnswer, RefusalsAndUnreadableAnswers)
{
    struct Case {
        char const* text;
        std::optional<F95Error> error; // none: no versions, no failure
    };
    auto const unreadable = [](std::string const& why) { return F95Error::unreadable("version answer: " + why); };
    auto const refused = [](std::string const& reason) { return F95Error::unexpected("F95zone refused the version check: " + reason); };
    // Only the exact messages "Thread not found" and "Missing threads data" mean no versions, with
    // or without a status field. Any other message is a refusal, and a non-string msg becomes "no
    // message". With "ok", msg must be an object. Its keys must be digits with at most one leading
    // '+', no spaces, and fit in 64 unsigned bits.
    for (auto const& [text, error] : std::initializer_list<Case> {
             { R"({"status":"error","msg":"Thread not found"})", std::nullopt },
             { R"({"status":"error","msg":"Missing threads data"})", std::nullopt },
             { R"({"msg":"Thread not found"})", std::nullopt },
             { R"({"status":"ok","msg":{}})", std::nullopt },
             { R"({"status":"error","msg":"thread not found"})", refused("thread not found") },
             { R"({"status":"error","msg":""})", refused("") },
             { R"({"status":"error","msg":{"a":1}})", refused("no message") },
             { R"({"status":"OK","msg":{"1":"v"}})", refused("no message") },
             { R"({})", refused("no message") },
             { R"([])", refused("no message") },
             { R"({"status":"ok","msg":["1"]})", unreadable("msg is not an object") },
             { R"({"status":"ok"})", unreadable("msg is not an object") },
             { R"({"status":"ok","msg":{"-12":"v"}})", unreadable("thread id -12 is not a number") },
             { R"({"status":"ok","msg":{"12a":"v"}})", unreadable("thread id 12a is not a number") },
             { R"({"status":"ok","msg":{"":"v"}})", unreadable("thread id  is not a number") },
             { R"({"status":"ok","msg":{"+":"v"}})", unreadable("thread id + is not a number") },
             { R"({"status":"ok","msg":{"++1":"v"}})", unreadable("thread id ++1 is not a number") },
             { R"({"status":"ok","msg":{" 1":"v"}})", unreadable("thread id  1 is not a number") },
             { R"({"status":"ok","msg":{"18446744073709551616":"v"}})", unreadable("thread id 18446744073709551616 is not a number") },
         }) {
        auto const versions = read_version_answer(text);
        if (!error) {
            ASSERT_TRUE(versions.has_value()) << text;
            EXPECT_TRUE(versions->empty()) << text;
        } else {
            EXPECT_EQ(versions, std::unexpected(*error)) << text;
        }
    }
    using namespace std::string_literals;
    // Text that is not exactly one JSON document is unreadable, including one with a NUL byte
    // before or after it. The user sees the fixed detail, and the reader's words go into cause.
    for (auto const& text : {
             "<html><body>hi</body></html>"s,
             R"({"status":"ok","msg":{"1":"v"}})" "\0"s,
             R"({"status":"ok","msg":{"1":"v"}})" "\0<html>"s,
             "\0"s R"({"status":"ok","msg":{"1":"v"}})",
         }) {
        auto const answer = read_version_answer(text);
        ASSERT_FALSE(answer.has_value()) << text;
        EXPECT_EQ(answer.error().kind, F95Error::Kind::Unexpected) << text;
        EXPECT_EQ(answer.error().detail, UNREADABLE_ANSWER_TEXT);
        EXPECT_TRUE(answer.error().cause.starts_with("version answer: ")) << answer.error().cause;
    }
}

TEST(VersionChecker, TheLaterBatchWinsForARepeatedId)
{
    // The count tells each answer which batch it belongs to.
    auto count = std::make_shared<int>(0);
    FakeForum forum([count](httplib::Request const&, httplib::Response& response) {
        ++*count;
        response.set_content(R"({"status":"ok","msg":{"1":"batch )" + std::to_string(*count) + R"("}})", "application/json");
    });
    auto client = make_client(test_config(forum, std::chrono::milliseconds(1)));
    // 150 copies of id 1 make two batches, of 100 and 50. Each answer gives id 1 a version naming
    // its batch, and the second batch's answer is the one kept.
    std::vector<std::int64_t> ids(150, 1);
    auto const versions = run(fetch_latest_versions(*client, ids));
    ASSERT_TRUE(versions.has_value());
    EXPECT_EQ(*versions, (LatestVersions { { 1, "batch 2" } }));
}
