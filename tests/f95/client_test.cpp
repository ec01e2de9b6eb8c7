/*
 * Exercises the forum client's fetches against a local fake forum. It covers one request at a time
 * in arrival order, a gap from the end of each request (failed or not) to the start of the next,
 * statuses and browser-check pages mapped to errors, case-insensitive headers, lossy UTF-8 text,
 * time-outs, scheme and redirect limits, body caps, cancellation and shut-down. Each test builds
 * its own FakeForum and client through test_config, whose second argument sets the gap. run drives
 * one request to completion, while the cancel and shut-down tests spawn coroutines on a hand-run
 * io_context to control which request is in flight.
 */
#include "core/f95/client.hpp"
#include "fake_forum.hpp"

#include <gtest/gtest.h>

#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>

#include <future>

using namespace veskaro;
using namespace veskaro::testing;
using namespace std::chrono_literals;

namespace {

// Carries the title marker of a browser check; it is used with 200, 404 and 503 to show that the
// status decides whether it counts.
std::string const challenge_body = "<!DOCTYPE html><html><head><title>Just a moment...</title></head></html>";

}

// Each handler call sleeps 100 ms, so without the throttle the three transfers would overlap. The
// checks show they went out one by one, that the 500 on /b did not stop /c, and that the
// configured user agent was sent.
TEST(F95Client, ThreeCallersRunOneAtATimeInArrivalOrderWithTheGap)
{
    constexpr auto gap = 150ms;
    FakeForum forum([](httplib::Request const& request, httplib::Response& response) {
        std::this_thread::sleep_for(100ms);
        if (request.path == "/b")
            response.status = 500;
        response.set_content("done " + request.path, "text/plain");
    });
    // The same gap goes into the configuration and into each fetch_throttled call.
    auto client = make_client(test_config(forum, gap));

    // Several runtime threads, so the callers really are concurrent. One strand starts them in
    // turn, and each reaches the throttle before its first wait, so they arrive as /a, /b, /c.
    asio::thread_pool runtime(3);
    auto const arrivals = asio::make_strand(runtime);
    std::vector<std::future<std::expected<Fetched, F95Error>>> results;
    for (std::string path : { "/a", "/b", "/c" })
        results.push_back(asio::co_spawn(arrivals, client->fetch_throttled(forum.base() + path, gap), asio::use_future));
    // Futures are read in spawn order, and each get blocks until that coroutine has finished on
    // the pool.
    auto a = results[0].get();
    auto b = results[1].get();
    auto c = results[2].get();
    runtime.join();

    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->body, "done /a");
    // The 500 comes back as an error, yet it still took its turn in the queue.
    EXPECT_EQ(b, std::unexpected(F95Error::unexpected_status(500)));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->body, "done /c");

    auto const seen = forum.seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].target, "/a");
    EXPECT_EQ(seen[1].target, "/b");
    EXPECT_EQ(seen[2].target, "/c");
    // The gap runs from the end of one answer to the start of the next. With a 100 ms transfer and
    // a 150 ms gap, starts come about 250 ms apart.
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i].start - seen[i - 1].end, gap) << "request " << i;
    EXPECT_EQ(seen[0].user_agent, "Veskaro/1.0.0");
}

TEST(F95Client, FirstRequestDoesNotWaitAndAFailedOneStillDelaysTheNext)
{
    // Long enough that an unwanted wait before the first request would show clearly.
    constexpr auto gap = 400ms;
    FakeForum forum([](httplib::Request const&, httplib::Response& response) { response.set_content("ok", "text/plain"); });
    auto client = make_client(test_config(forum, gap));

    auto const started = Clock::now();
    auto first = run(client->fetch_throttled(forum.base() + "/first", gap));
    ASSERT_TRUE(first.has_value());
    // The first request has no earlier one to wait for, so it starts less than one gap after the
    // test began.
    EXPECT_LT(forum.seen().at(0).start - started, gap);

    // Nothing listens on port 1: the refused connection waits its turn and leaves the gap behind.
    auto refused = run(client->fetch_throttled("http://127.0.0.1:1/", gap));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, F95Error::Kind::Network);
    auto const refused_at = Clock::now();
    // The refused attempt itself waited a full gap after the first answer ended.
    EXPECT_GE(refused_at - forum.seen().at(0).end, gap);

    auto last = run(client->fetch_throttled(forum.base() + "/last", gap));
    ASSERT_TRUE(last.has_value());
    // refused_at is taken after run returns, slightly later than the end the client records. The 5
    // ms of slack absorbs that difference, while the check still shows that a full gap follows a
    // failed request.
    EXPECT_GE(forum.seen().at(1).start - refused_at, gap - 5ms);
}

// One status case: as_text routes it through fetch_text instead of fetch_throttled, error is the
// expected failure, and sentence is what describe_f95_error must give for it.
struct StatusCase {
    char const* name;
    int status;
    std::string body;
    bool as_text;
    std::optional<F95Error> error; // none: success
    std::string sentence;
};

// fetch_throttled keeps a 200 challenge page as a success, while fetch_text turns it into a
// challenge error. A 403 counts as a challenge only when the script marker lies in the first 4096
// bytes, or the title marker matches in its exact case. A 503 with a challenge page is a
// challenge, and without one it is a busy error. 404 and 429 map to their own errors whatever the
// body says.
TEST(F95Client, StatusesAndChallengePagesMapToTheirErrors)
{
    // The 4096 filler bytes put the marker's first byte at offset 4096, just past the part the 403
    // check looks at, so the case expects a plain HTTP 403.
    std::string const late_marker = std::string(4096, 'x') + "challenge-platform";
    std::vector<StatusCase> const cases {
        { "ok", 200, "hello", false, std::nullopt, "" },
        { "created", 201, "made", false, std::nullopt, "" },
        { "challenge with 200 through fetch_throttled", 200, challenge_body, false, std::nullopt, "" },
        { "challenge with 200 through fetch_text", 200, challenge_body, true, F95Error::challenge(),
          "F95zone asked for a browser check; try again in a few minutes" },
        { "403 with the script marker", 403, "<html>challenge-platform</html>", false, F95Error::challenge(),
          "F95zone asked for a browser check; try again in a few minutes" },
        { "403 with the marker after 4096 bytes", 403, late_marker, false, F95Error::unexpected("HTTP 403"),
          "unexpected answer from F95zone (HTTP 403)" },
        { "403 with an upper-case title", 403, "<TITLE>Just a moment...</TITLE>", false, F95Error::unexpected("HTTP 403"),
          "unexpected answer from F95zone (HTTP 403)" },
        { "503 with the title marker", 503, challenge_body, true, F95Error::challenge(),
          "F95zone asked for a browser check; try again in a few minutes" },
        { "503 without a marker", 503, "down", false, F95Error::unexpected_status(503),
          "unexpected answer from F95zone (F95zone is down or busy, HTTP 503; try again later)" },
        { "404 even with a challenge page", 404, challenge_body, false, F95Error::not_found(), "that thread doesn't exist on F95zone" },
        { "429", 429, "slow down", true, F95Error::rate_limited(), "F95zone is asking us to slow down; try again later" },
        { "500", 500, "", false, F95Error::unexpected_status(500),
          "unexpected answer from F95zone (F95zone is down or busy, HTTP 500; try again later)" },
        { "302 without a location", 302, "", false, F95Error::unexpected("HTTP 302"), "unexpected answer from F95zone (HTTP 302)" },
        { "400", 400, "", true, F95Error::unexpected("HTTP 400"), "unexpected answer from F95zone (HTTP 400)" },
    };
    std::vector<std::string> paths;
    FakeForum forum([&](httplib::Request const& request, httplib::Response& response) {
        // The path is "/" followed by the case index, so a request for /7 answers with case 7's
        // status and body.
        auto const index = std::stoul(request.path.substr(1));
        response.status = cases.at(index).status;
        response.set_content(cases.at(index).body, "text/html");
    });
    auto client = make_client(test_config(forum, 1ms));

    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto const& test = cases[i];
        auto const url = forum.base() + "/" + std::to_string(i);
        // Stays empty on success, so it compares equal to the nullopt of the success cases.
        std::optional<F95Error> error;
        if (test.as_text) {
            auto text = run(client->fetch_text(url, 1ms));
            if (!text)
                error = text.error();
            else
                EXPECT_EQ(*text, test.body) << test.name;
        } else {
            auto fetched = run(client->fetch_throttled(url, 1ms));
            if (!fetched)
                error = fetched.error();
            else
                EXPECT_EQ(fetched->body, test.body) << test.name;
        }
        EXPECT_EQ(error, test.error) << test.name;
        if (error) {
            EXPECT_EQ(describe_f95_error(*error), test.sentence) << test.name;
        }
    }
}

// Header names are looked up regardless of case, and fetch_throttled returns the body bytes as
// sent. fetch_text replaces the lone byte 0xE9, which is followed by a space and so starts no
// valid UTF-8 sequence, with U+FFFD, encoded as EF BF BD.
TEST(F95Client, AnswersHeadersAndDecodesInvalidUtf8Lossily)
{
    FakeForum forum([](httplib::Request const&, httplib::Response& response) {
        response.set_header("X-Cover", "yes");
        // The explicit length keeps all seven bytes: c, a, f, 0xE9, space, o, k.
        response.set_content(std::string("caf\xE9 ok", 7), "image/webp");
    });
    auto client = make_client(test_config(forum));
    auto fetched = run(client->fetch_throttled(forum.base() + "/cover", 1ms));
    ASSERT_TRUE(fetched.has_value());
    EXPECT_EQ(fetched->header("content-type"), "image/webp");
    EXPECT_EQ(fetched->header("x-COVER"), "yes");
    EXPECT_EQ(fetched->header("missing"), std::nullopt);

    auto text = run(client->fetch_text(forum.base() + "/page", 1ms));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "caf\xEF\xBF\xBD ok");
}

// With a 300 ms time-out and 1500 ms stalls, both a late head and a body that stalls after its
// first chunk must end as network errors. The second case shows that the 404 status already
// received does not win over the time-out.
TEST(F95Client, ATimeOutIsANetworkError)
{
    FakeForum forum([](httplib::Request const& request, httplib::Response& response) {
        if (request.path == "/slow-head") {
            std::this_thread::sleep_for(1500ms);
            response.set_content("late", "text/plain");
            return;
        }
        // A 404 whose body never finishes arriving.
        response.status = 404;
        response.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            // The first call sends seven bytes at offset 0. The next call, at offset 7, stalls far
            // past the time-out before ending the body.
            if (offset == 0) {
                sink.write("partial", 7);
                return true;
            }
            std::this_thread::sleep_for(1500ms);
            sink.done();
            return true;
        });
    });
    auto config = test_config(forum);
    config.timeout = 300ms;
    auto client = make_client(config);

    for (char const* path : { "/slow-head", "/slow-body" }) {
        auto fetched = run(client->fetch_throttled(forum.base() + path, 1ms));
        ASSERT_FALSE(fetched.has_value()) << path;
        EXPECT_EQ(fetched.error().kind, F95Error::Kind::Network) << path;
        // Every time-out is described with the couldn't-reach wording followed by the cause in
        // parentheses.
        EXPECT_TRUE(describe_f95_error(fetched.error()).starts_with("couldn't reach F95zone (")) << describe_f95_error(fetched.error());
    }
}

TEST(F95Client, RefusesRedirectsToOtherSchemesAndPlainHttpUnlessAllowed)
{
    FakeForum forum([](httplib::Request const& request, httplib::Response& response) {
        if (request.path == "/to-file")
            response.set_redirect("file:///etc/passwd");
        else if (request.path == "/to-ftp")
            response.set_redirect("ftp://127.0.0.1/pub/x");
        else if (request.path == "/to-page")
            response.set_redirect("/page");
        else
            response.set_content("page", "text/plain");
    });
    auto client = make_client(test_config(forum));
    // Redirects to file and ftp addresses end as network errors instead of being followed.
    for (char const* path : { "/to-file", "/to-ftp" }) {
        auto fetched = run(client->fetch_throttled(forum.base() + path, 1ms));
        ASSERT_FALSE(fetched.has_value()) << path;
        EXPECT_EQ(fetched.error().kind, F95Error::Kind::Network) << path;
    }
    // A redirect within the allowed schemes is followed.
    auto followed = run(client->fetch_throttled(forum.base() + "/to-page", 1ms));
    ASSERT_TRUE(followed.has_value());
    EXPECT_EQ(followed->body, "page");

    // Addresses of other schemes are refused outright, never read.
    auto direct = run(client->fetch_throttled("file:///etc/passwd", 1ms));
    ASSERT_FALSE(direct.has_value());
    EXPECT_EQ(direct.error().kind, F95Error::Kind::Network);

    // The production configuration speaks https only.
    auto config = test_config(forum);
    config.allow_http = false;
    auto strict = make_client(config);
    // Taken before the request, so the check below can show that nothing reached the forum.
    auto const before = forum.seen().size();
    // With allow_http off, a plain http address is refused before any connection is made.
    auto plain = run(strict->fetch_throttled(forum.base() + "/page", 1ms));
    ASSERT_FALSE(plain.has_value());
    EXPECT_EQ(plain.error().kind, F95Error::Kind::Network);
    EXPECT_EQ(forum.seen().size(), before);
}

TEST(F95Client, ABodyOverTheCapIsUnexpected)
{
    FakeForum forum([](httplib::Request const& request, httplib::Response& response) {
        std::string const body(2000, 'x');
        if (request.path == "/sized") {
            response.set_content(body, "text/plain");
            return;
        }
        // Chunked: no length announced, so only the bytes received show the size.
        response.set_chunked_content_provider("text/plain", [body](size_t offset, httplib::DataSink& sink) {
            // Each call writes 500 bytes at the current offset, so the 2000-byte body arrives in
            // four chunks. The running total reaches 500, 1000, 1500 and 2000, passing the 1024
            // cap during the third chunk.
            if (offset < body.size())
                sink.write(body.data() + offset, 500);
            else
                sink.done();
            return true;
        });
    });
    auto config = test_config(forum);
    config.body_limit = 1024;
    auto client = make_client(config);
    for (char const* path : { "/sized", "/chunked" }) {
        auto fetched = run(client->fetch_throttled(forum.base() + path, 1ms));
        // The declared-length body and the chunked body give the same error, and it names the cap.
        EXPECT_EQ(fetched, std::unexpected(F95Error::unexpected("answer larger than 1024 bytes"))) << path;
    }
    // A caller may allow more for one request.
    auto larger = run(client->fetch_throttled(forum.base() + "/sized", 1ms, 4096));
    ASSERT_TRUE(larger.has_value());
    EXPECT_EQ(larger->body.size(), 2000u);
    // The sentence for the production cap of 32 MiB keeps the cause in parentheses.
    EXPECT_EQ(describe_f95_error(F95Error::unexpected("answer larger than 32 MiB")), "unexpected answer from F95zone (answer larger than 32 MiB)");
}

TEST(F95Client, ATransferNeverBlocksTheCallersThread)
{
    FakeForum forum([](httplib::Request const&, httplib::Response& response) {
        std::this_thread::sleep_for(400ms);
        response.set_content("slow", "text/plain");
    });
    auto client = make_client(test_config(forum));

    // One runtime thread: if the transfer ran on it, the timer could not fire until the answer came.
    asio::io_context context;
    Clock::time_point timer_done;
    Clock::time_point fetch_done;
    // Both coroutines share this one thread. The fetch is spawned first, so its transfer has begun
    // by the time the timer starts.
    asio::co_spawn(context, [&]() -> asio::awaitable<void> {
        auto fetched = co_await client->fetch_throttled(forum.base() + "/slow", 1ms);
        EXPECT_TRUE(fetched.has_value());
        fetch_done = Clock::now();
    }, asio::detached);
    asio::co_spawn(context, [&]() -> asio::awaitable<void> {
        asio::steady_timer timer(co_await asio::this_coro::executor, 50ms);
        co_await timer.async_wait(asio::use_awaitable);
        timer_done = Clock::now();
    }, asio::detached);
    context.run();
    // The timer's 50 ms wait must end at least 200 ms before the 400 ms transfer does, which holds
    // only if the transfer ran off this thread.
    EXPECT_LT(timer_done + 200ms, fetch_done);
}

TEST(F95Client, ACancelledRequestEndsAtOnceAndTheNextGoesAtItsTurn)
{
    // Long enough that a next request ignoring the stalled one's end would start visibly early.
    constexpr auto gap = 500ms;
    // Well inside the gap, and far from what a wait for the time-out would take.
    constexpr auto margin = 300ms;
    SilentForum silent;
    FakeForum forum([](httplib::Request const&, httplib::Response& response) { response.set_content("ok", "text/plain"); });
    auto config = test_config(forum, gap);
    // With a 20 s time-out, only the cancel can end the stalled request inside the margins checked
    // below.
    config.timeout = 20s;
    auto client = make_client(config);

    // One thread, run by hand: polling it until nothing is ready leaves the first request in its
    // transfer and the two others queued behind it, in that order.
    asio::io_context context;
    // The test keeps a reference to each handle so it can trigger the cancel from outside the
    // coroutines.
    auto const stalled_cancel = std::make_shared<RequestCancel>();
    auto const queued_cancel = std::make_shared<RequestCancel>();
    auto stalled = asio::co_spawn(context, client->fetch_throttled(silent.base() + "/stalled", gap, std::nullopt, stalled_cancel), asio::use_future);
    auto queued = asio::co_spawn(context, client->fetch_throttled(forum.base() + "/queued", gap, std::nullopt, queued_cancel), asio::use_future);
    // The requests are spawned in this order, which is the order the throttle sees; /next has no
    // cancel handle.
    auto next = asio::co_spawn(context, client->fetch_throttled(forum.base() + "/next", gap), asio::use_future);
    context.poll();
    // Waits until the silent server holds the first request, so that request is truly in its
    // transfer when the cancels come.
    ASSERT_TRUE(silent.wait_for_request(5s));

    // The queued one gives up first: it will send nothing and leave no gap of its own.
    queued_cancel->cancel();
    // Taken between the two cancels, so the hang-up and the next start are both measured from
    // about the moment the stalled request was cancelled.
    auto const cancelled_at = Clock::now();
    stalled_cancel->cancel();
    // Runs everything left to completion: both cancelled requests end, and /next waits out its
    // gap.
    context.run();

    // The cancelled requests get the same network error, whether one was in transfer or still
    // queued.
    EXPECT_EQ(stalled.get(), std::unexpected(F95Error::network("the request was cancelled")));
    EXPECT_EQ(queued.get(), std::unexpected(F95Error::network("the request was cancelled")));
    ASSERT_TRUE(next.get().has_value());
    // Gives the time the silent server saw the connection close, or nothing if it stayed open for
    // 5 s.
    auto const hung_up = silent.wait_for_hang_up(5s);
    ASSERT_TRUE(hung_up.has_value()) << "the cancelled request's connection stays open";
    EXPECT_LT(*hung_up - cancelled_at, margin);
    // Only /next reached the forum; the cancelled queued request never sent anything.
    EXPECT_EQ(forum.targets(), std::vector<std::string> { "/next" });
    // The stalled request ended after its cancel, so the next one may not start before the gap.
    auto const next_start = forum.seen().at(0).start - cancelled_at;
    EXPECT_GE(next_start, gap);
    EXPECT_LT(next_start, gap + margin);
}

TEST(F95Client, AShutDownEndsAStalledTransferAtOnce)
{
    SilentForum silent;
    // Designated initializers set only these fields, and the rest keep F95Config's default member
    // values.
    auto client = make_client(F95Config { .base = silent.base(), .timeout = 20s, .allow_http = true });

    asio::io_context context;
    auto stalled = asio::co_spawn(context, client->fetch_throttled(silent.base() + "/stalled", 1ms), asio::use_future);
    context.poll();
    ASSERT_TRUE(silent.wait_for_request(5s));
    auto const closed_at = Clock::now();
    // Called from the test's thread while the request is stalled; the run that follows lets the
    // request finish with the closing error.
    client->shut_down();
    context.run();

    EXPECT_EQ(stalled.get(), std::unexpected(F95Error::network("Veskaro is closing")));
    // Far under the 20 s time-out, so the shut-down ended the transfer, not the time-out.
    EXPECT_LT(Clock::now() - closed_at, 300ms);
    EXPECT_TRUE(silent.wait_for_hang_up(5s).has_value());
}
