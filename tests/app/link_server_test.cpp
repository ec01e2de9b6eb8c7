/*
 * Checks the browser link server at the socket level: raw request bytes go in through RawClient,
 * and the whole answer, headers included, is compared. The table test covers the host and origin
 * checks, the method and content-type rules, size limits for head and body, exact path matching
 * and one request per connection. The other tests cover bodies split across packets, peers that
 * close early, and the read and request deadlines. ShortDeadlines shortens those deadlines through
 * the adjust hook before the shell is set up, so its tests finish in a few seconds.
 */
#include "link_testing.hpp"

#include "app/link/response.hpp"

#include <future>

namespace veskaro::testing {
namespace {

class LinkServer : public LinkShellTest { };

// Host header naming the loopback port the test's server listens on.
std::string host_line(std::uint16_t port)
{
    return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
}

// The full answer the server writes: fixed headers in this order, Content-Length from the body's
// byte count, and the connection closed afterwards.
std::string expected_answer(std::string const& status, std::string const& body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size())
        + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
}

TEST_F(LinkServer, AnswersEachRequestWithItsStatusHeadersAndBody)
{
    auto const host = host_line(port);
    auto const json = std::string("Content-Type: application/json\r\n");
    auto const hello = std::string(R"({"app":"veskaro","version":"1.0.0"})");
    auto const wrong_host = std::string(R"({"error":"wrong host"})");
    auto const not_extension = std::string(R"({"error":"only Veskaro's browser extension can use this"})");
    // Exactly 8192 bytes: a six-byte opening, 8184 letters and a two-byte close.
    auto const body_8192 = "{\"x\":\"" + std::string(8192 - 8, 'a') + "\"}";
    struct Case {
        char const* name;
        std::string request;
        std::string answer;
    };
    // The host check comes before path lookup, since a wrong host on an unknown path gets 403
    // rather than 404. The case naming port 47295 expects success only when the free port happens
    // to be that one. A head of over 9000 bytes is refused with 431 even though its blank line
    // never arrives.
    std::vector<Case> const cases {
        { "hello", "POST /v1/hello HTTP/1.1\r\n" + host + json + "Content-Length: 2\r\n\r\n{}", expected_answer("200 OK", hello) },
        { "hello over HTTP/1.0 with any body", "POST /v1/hello HTTP/1.0\r\n" + host + json + "Content-Length: 3\r\n\r\nabc", expected_answer("200 OK", hello) },
        { "localhost", "POST /v1/hello HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\n" + json + "\r\n", expected_answer("200 OK", hello) },
        { "the fixed port is not this one", "POST /v1/hello HTTP/1.1\r\nHost: 127.0.0.1:47295\r\n" + json + "\r\n",
            port == 47295 ? expected_answer("200 OK", hello) : expected_answer("403 Forbidden", wrong_host) },
        { "no host", "POST /v1/hello HTTP/1.1\r\n" + json + "\r\n", expected_answer("403 Forbidden", wrong_host) },
        { "wrong host on an unknown path", "POST /nowhere HTTP/1.1\r\nHost: example.com\r\n\r\n", expected_answer("403 Forbidden", wrong_host) },
        { "extension origin", "POST /v1/hello HTTP/1.1\r\n" + host + "Origin: chrome-extension://abcdef\r\n" + json + "\r\n", expected_answer("200 OK", hello) },
        { "forum page", "POST /v1/hello HTTP/1.1\r\n" + host + "Origin: https://f95zone.to\r\n" + json + "\r\n", expected_answer("403 Forbidden", not_extension) },
        { "GET with a body", "GET /v1/library HTTP/1.1\r\n" + host + json + "Content-Length: 2\r\n\r\n{}", expected_answer("403 Forbidden", R"({"error":"POST only"})") },
        { "form post", "POST /v1/hello HTTP/1.1\r\n" + host + "Content-Type: application/x-www-form-urlencoded\r\n\r\n", expected_answer("403 Forbidden", R"({"error":"JSON only"})") },
        { "body at the limit", "POST /v1/hello HTTP/1.1\r\n" + host + json + "Content-Length: 8192\r\n\r\n" + body_8192, expected_answer("200 OK", hello) },
        { "body over the limit", "POST /v1/hello HTTP/1.1\r\n" + host + json + "Content-Length: 8193\r\n\r\n" + body_8192 + "!",
            expected_answer("413 Payload Too Large", R"({"error":"request too large"})") },
        { "head over the limit", "POST /v1/hello HTTP/1.1\r\n" + host + "X-Pad: " + std::string(9000, 'a'),
            expected_answer("431 Request Header Fields Too Large", R"({"error":"headers too large"})") },
        { "head just under the limit", "POST /v1/hello HTTP/1.1\r\n" + host + json + "X-Pad: " + std::string(8000, 'a') + "\r\n\r\n", expected_answer("200 OK", hello) },
        { "query string", "POST /v1/hello?x=1 HTTP/1.1\r\n" + host + json + "\r\n", expected_answer("404 Not Found", R"({"error":"no such thing"})") },
        { "trailing slash", "POST /v1/hello/ HTTP/1.1\r\n" + host + json + "\r\n", expected_answer("404 Not Found", R"({"error":"no such thing"})") },
        { "percent-encoded path", "POST /v1/%68ello HTTP/1.1\r\n" + host + json + "\r\n", expected_answer("404 Not Found", R"({"error":"no such thing"})") },
        { "unknown path", "POST /v2/hello HTTP/1.1\r\n" + host + json + "\r\n", expected_answer("404 Not Found", R"({"error":"no such thing"})") },
        // Chunked transfer is not read: without a length the body is empty, and the chunks are dropped.
        { "chunked body", "POST /v1/show HTTP/1.1\r\n" + host + json + "Transfer-Encoding: chunked\r\n\r\n9\r\n{\"id\": 5}\r\n0\r\n\r\n",
            expected_answer("400 Bad Request", "{\"error\":\"expected {\\\"id\\\": \xE2\x80\xA6}\"}") },
        { "a second request is never answered", "POST /v1/hello HTTP/1.1\r\n" + host + json + "\r\nPOST /v1/library HTTP/1.1\r\n" + host + json + "\r\n",
            expected_answer("200 OK", hello) },
    };
    // exchange opens a fresh connection per case and reads until the server closes, so no case
    // depends on another; a server that left the connection open would block here until the
    // 15-second receive time-out.
    for (auto const& item : cases)
        EXPECT_EQ(exchange(item.request), item.answer) << item.name;
}

TEST_F(LinkServer, ReadsABodySentInSeveralPackets)
{
    // Seeded so the show request names a known game, though the route passes on any id.
    seed_game(5, "Game");
    RawClient client(port);
    auto const request = link_request(port, "/v1/show", R"({"id": 5})");
    // The last four bytes, the tail of the JSON body, go in a second send after a pause, so the
    // server must keep reading until Content-Length bytes have arrived.
    auto const split = request.size() - 4;
    client.send(request.substr(0, split));
    // 100 ms is far below the five-second idle limit, so this tests only reassembly, not a
    // deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    client.send(request.substr(split));
    auto answer = split_answer(client.read_all());
    EXPECT_EQ(answer.status_line, "HTTP/1.1 200 OK");
    EXPECT_EQ(answer.body, R"({"ok":true})");
}

TEST_F(LinkServer, APeerThatClosesEarlyGetsNoAnswerOrItsShortBodyRouted)
{
    {
        RawClient client(port);
        // A request line without the end of its head, then a half-close: the server drops it with
        // no answer at all.
        client.send("POST /v1/hello HTTP/1.1\r\n");
        client.shut_sending();
        EXPECT_EQ(client.read_all(), "");
    }
    RawClient client(port);
    // Content-Length claims 40 but only 3 bytes follow before the half-close; the server routes
    // the short body as it stands, and show accepts the one-element array.
    client.send("POST /v1/show HTTP/1.1\r\n" + host_line(port) + "Content-Type: application/json\r\nContent-Length: 40\r\n\r\n[7]");
    client.shut_sending();
    EXPECT_EQ(split_answer(client.read_all()).body, R"({"ok":true})");
}

class SlowLinkServer : public LinkShellTest { };

// With the default deadlines an incomplete head gets nothing back and the connection closes after
// about five seconds; the upper bound leaves room for a slow machine while staying under the
// client's 15-second receive time-out.
TEST_F(SlowLinkServer, AnIdlePeerIsDroppedAfterFiveSecondsWithoutAnAnswer)
{
    RawClient client(port);
    auto const start = std::chrono::steady_clock::now();
    client.send("POST /v1/hello HTTP/1.1\r\n");
    EXPECT_EQ(client.read_all(), "");
    auto const waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(4900));
    EXPECT_LT(waited, std::chrono::milliseconds(9000));
}

class ShortDeadlines : public LinkShellTest {
protected:
    void adjust(LinkOptions& options) override
    {
        // Each read may wait 400 ms and a whole request 1 s.
        options.read_deadline = std::chrono::milliseconds(400);
        options.request_deadline = std::chrono::milliseconds(1000);
    }
};

TEST_F(ShortDeadlines, ATricklingPeerIsDroppedAtTheRequestDeadline)
{
    RawClient client(port);
    std::promise<std::string> answer;
    // The reader runs while bytes are still being sent, so the close is seen when it happens
    // rather than after the sending loop.
    std::thread reader([&] { answer.set_value(client.read_all()); });
    auto const start = std::chrono::steady_clock::now();
    // A byte every 150 ms keeps each wait under the 400 ms read limit, so only the 1 s request
    // deadline can end the connection; the twelve sends span about 1.8 s.
    for (int i = 0; i < 12; ++i) {
        client.send("X");
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    reader.join();
    EXPECT_EQ(answer.get_future().get(), "");
    // The bound allows for the roughly 1.8 s sending loop, which runs to its end even after the
    // server has closed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
}

TEST_F(ShortDeadlines, IdleConnectionsDoNotKeepAWellFormedRequestFromAnAnswer)
{
    std::vector<std::unique_ptr<RawClient>> idle;
    // Forty connections that never send anything, each of which could only be ended by a deadline.
    for (int i = 0; i < 40; ++i) {
        idle.push_back(std::make_unique<RawClient>(port));
        ASSERT_TRUE(idle.back()->connected());
    }
    auto const start = std::chrono::steady_clock::now();
    // The well-formed request must be answered without waiting for the idle ones; serving the
    // forty idle peers one after another to their 400 ms read deadline would take 16 s, far over
    // this 5 s bound.
    auto answer = post("/v1/hello");
    EXPECT_EQ(answer.status_line, "HTTP/1.1 200 OK");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
}

}
}
