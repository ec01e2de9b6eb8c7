/*
 * Feeds each broken or refusing forum answer in the table to the three readers: search, thread
 * lookup by title and the latest-version check. It checks that all three turn the answer into the
 * same user sentence, and that only the 200 cases leave a log line on stderr. The fixture's fake
 * forum reads the chosen case through `current`, so the loop must set it before any request goes
 * out. The client uses a 1 ms gap so the cases run quickly.
 */
#include "core/f95/search.hpp"
#include "core/f95/thread_link.hpp"
#include "core/f95/version_checker.hpp"
#include "fake_forum.hpp"

#include <gtest/gtest.h>

using namespace veskaro;
using namespace veskaro::testing;
using namespace std::chrono_literals;

namespace {

// One forum answer: the status and body the fake forum sends, and the sentence every reader must
// turn it into.
struct BadAnswer {
    char const* name;
    int status;
    std::string body;
    std::string sentence;
    char const* logged; // in the log line, or null when nothing is logged
};

// Shared by every 200 case whose body can't be read as the expected JSON, whatever the reason, so
// users see one wording for all of them.
std::string const unreadable_sentence = "unexpected answer from F95zone (the answer was cut off or wasn't F95zone's; try again later)";

// An empty logged string, as in the case of entries of another shape, asks only for the log
// prefix, because finding an empty string always succeeds. The two 503 cases differ only in the
// page title, and that title alone decides between the busy sentence and the browser-check
// sentence.
std::vector<BadAnswer> const bad_answers {
    { "JSON cut off in a text", 200, R"({"status":"ok","msg":{"data":[{"threadId":1,"title":"Copper Sky","cover":"http://12)",
        unreadable_sentence, "parse error" },
    { "a maintenance page with 200", 200, "<!DOCTYPE html><html><head><title>Maintenance</title></head><body>Back soon</body></html>",
        unreadable_sentence, "parse error" },
    { "an empty body", 200, "", unreadable_sentence, "parse error" },
    { "entries of another shape", 200, R"({"status":"ok","msg":{"data":[{"id":1,"name":"Copper Sky"}]},"1":"x"})", unreadable_sentence, "" },
    { "503 without a browser check", 503, "<html><body>Service Unavailable</body></html>",
        "unexpected answer from F95zone (F95zone is down or busy, HTTP 503; try again later)", nullptr },
    { "502 from a gateway", 502, "", "unexpected answer from F95zone (F95zone is down or busy, HTTP 502; try again later)", nullptr },
    { "503 browser check", 503, "<html><head><title>Just a moment...</title></head></html>",
        "F95zone asked for a browser check; try again in a few minutes", nullptr },
    { "429", 429, "", "F95zone is asking us to slow down; try again later", nullptr },
};

// One fake forum answering every request with the case the test has picked.
class BadAnswers : public ::testing::Test {
protected:
    // Runs one request to completion with stderr captured, so each reader's log is checked on its
    // own. A success comes back as the text "no error", which matches no case's sentence.
    template<typename T>
    std::pair<std::string, std::string> sentence_and_log(asio::awaitable<std::expected<T, F95Error>> request)
    {
        ::testing::internal::CaptureStderr();
        auto const answer = run(std::move(request));
        auto const log = ::testing::internal::GetCapturedStderr();
        if (answer)
            return { "no error", log };
        return { describe_f95_error(answer.error()), log };
    }

    void expect_log(BadAnswer const& test, std::string const& log, std::string const& what)
    {
        // Status-code answers must leave nothing at all on stderr.
        if (!test.logged) {
            EXPECT_EQ(log, "") << test.name << ", " << what;
            return;
        }
        EXPECT_TRUE(log.starts_with("Veskaro: reading F95zone's answer failed: ")) << test.name << ", " << what << ": " << log;
        EXPECT_NE(log.find(test.logged), std::string::npos) << test.name << ", " << what << ": " << log;
    }

    // Points into bad_answers and is null until the test sets it. The handler dereferences it, so
    // no request may be sent before then.
    BadAnswer const* current = nullptr;
    FakeForum forum { [this](httplib::Request const&, httplib::Response& response) {
        response.status = current->status;
        response.set_content(current->body, "text/html");
    } };
    std::unique_ptr<F95Client> client = make_client(test_config(forum, 1ms));
};

}

TEST_F(BadAnswers, EveryRequestGivesTheSameWordsAndLogsTheReadersOwn)
{
    for (auto const& test : bad_answers) {
        current = &test;
        auto const [search, search_log] = sentence_and_log(search_forum(*client, "copper sky"));
        EXPECT_EQ(search, test.sentence) << test.name;
        // The parser's own wording belongs in the log, never in the sentence shown to the user.
        EXPECT_EQ(search.find("parse error"), std::string::npos) << test.name;
        expect_log(test, search_log, "search");

        auto const [lookup, lookup_log] = sentence_and_log(find_thread_by_title(*client, "Copper Sky", 1));
        EXPECT_EQ(lookup, test.sentence) << test.name;
        expect_log(test, lookup_log, "thread lookup");

        auto const [check, check_log] = sentence_and_log(fetch_latest_versions(*client, { 1, 2 }));
        EXPECT_EQ(check, test.sentence) << test.name;
        expect_log(test, check_log, "version check");
    }
}
