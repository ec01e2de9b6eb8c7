/*
 * Tests how the link server reads a request in three layers. parse_link_head splits a head into a
 * method, a path and headers whose names are lower-cased and whose values are trimmed.
 * check_link_request refuses a parsed head by host, origin, method, content type or length, giving
 * a status and a text. LinkRequestReader takes bytes piece by piece and reports NeedMore,
 * Complete, Refused or Dropped; the feed helper drives it the way a socket would.
 */
#include "app/link/request_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veskaro {
namespace {

using Progress = LinkRequestReader::Progress;

// The port the checks compare the Host header against; good_headers names the same port.
constexpr std::uint16_t PORT = 47295;

std::string head_with(std::string const& lines)
{
    // Appends the blank line that ends a head.
    return "POST /v1/hello HTTP/1.1\r\n" + lines + "\r\n";
}

std::string good_headers(std::string const& extra = "")
{
    // Exactly the two headers a request needs to pass: a matching Host and a JSON content type.
    return "Host: 127.0.0.1:47295\r\nContent-Type: application/json\r\n" + extra;
}

struct CheckCase {
    char const* name;
    std::string head;
    std::optional<LinkRefusal> refusal;
};

TEST(LinkRequestChecks, RefuseInOrderWithTheirTexts)
{
    LinkRefusal const host { 403, "wrong host" };
    LinkRefusal const origin { 403, "only Veskaro's browser extension can use this" };
    LinkRefusal const method { 403, "POST only" };
    LinkRefusal const type { 403, "JSON only" };
    LinkRefusal const large { 413, "request too large" };
    // The last case fails both the method and the origin checks but answers the host refusal,
    // which shows the host is checked first; names of headers match in any case, while host and
    // origin values must be lower-case.
    std::vector<CheckCase> const cases {
        { "passes", head_with(good_headers()), std::nullopt },
        { "localhost passes", head_with("Host: localhost:47295\r\nContent-Type: application/json\r\n"), std::nullopt },
        { "host without port", head_with("Host: 127.0.0.1\r\nContent-Type: application/json\r\n"), host },
        { "host in capitals", head_with("Host: LOCALHOST:47295\r\nContent-Type: application/json\r\n"), host },
        { "another port", head_with("Host: 127.0.0.1:80\r\nContent-Type: application/json\r\n"), host },
        { "no host", head_with("Content-Type: application/json\r\n"), host },
        { "no header lines", "POST /v1/hello HTTP/1.1\r\n", host },
        { "header name in capitals", head_with("HOST: 127.0.0.1:47295\r\nCONTENT-TYPE: application/json\r\n"), std::nullopt },
        { "later host replaces", head_with("Host: 127.0.0.1:47295\r\nHost: evil:47295\r\nContent-Type: application/json\r\n"), host },
        { "chrome extension", head_with(good_headers("Origin: chrome-extension://abc\r\n")), std::nullopt },
        { "firefox extension", head_with(good_headers("Origin: moz-extension://\r\n")), std::nullopt },
        { "safari extension", head_with(good_headers("Origin: safari-web-extension://x\r\n")), std::nullopt },
        { "web page", head_with(good_headers("Origin: https://f95zone.to\r\n")), origin },
        { "null origin", head_with(good_headers("Origin: null\r\n")), origin },
        { "empty origin", head_with(good_headers("Origin:\r\n")), origin },
        { "origin in capitals", head_with(good_headers("Origin: MOZ-EXTENSION://abc\r\n")), origin },
        { "GET", "GET /v1/hello HTTP/1.1\r\n" + good_headers() + "\r\n", method },
        { "OPTIONS", "OPTIONS /v1/add HTTP/1.1\r\n" + good_headers() + "\r\n", method },
        { "lower-case post", "post /v1/hello HTTP/1.1\r\n" + good_headers() + "\r\n", method },
        { "charset", head_with("Host: 127.0.0.1:47295\r\nContent-Type: application/json; charset=utf-8\r\n"), std::nullopt },
        { "text type", head_with("Host: 127.0.0.1:47295\r\nContent-Type: text/plain\r\n"), type },
        { "no type", head_with("Host: 127.0.0.1:47295\r\n"), type },
        { "type in capitals", head_with("Host: 127.0.0.1:47295\r\nContent-Type: Application/JSON\r\n"), type },
        { "length at the limit", head_with(good_headers("Content-Length: 8192\r\n")), std::nullopt },
        { "length over the limit", head_with(good_headers("Content-Length: 8193\r\n")), large },
        { "wrong host before anything", "GET /nowhere HTTP/1.1\r\nOrigin: https://x\r\n", host },
    };
    for (auto const& item : cases) {
        // Drops the final CRLF, since parse_link_head is given the head without the blank line
        // that ends it.
        auto request = parse_link_head(item.head.substr(0, item.head.size() - 2));
        EXPECT_EQ(check_link_request(request, PORT), item.refusal) << item.name;
    }
}

TEST(LinkRequestHead, ParsesTheRequestLineAndTrimmedHeaders)
{
    // Leading spaces before a name and white space around a value are trimmed, a line without a
    // colon is skipped, and a later header whose name differs only in case replaces the earlier
    // one.
    auto request = parse_link_head("POST /v1/add?x=1 HTTP/1.0\r\n  X-Thing :\t spaced value \r\nno colon here\r\nA: 1\r\na: 2\r\nEmpty:");
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/add?x=1");
    EXPECT_EQ(request.headers.at("x-thing"), "spaced value");
    EXPECT_EQ(request.headers.at("a"), "2");
    EXPECT_EQ(request.headers.at("empty"), "");
    EXPECT_EQ(request.headers.size(), 3u);

    // A double space splits into an empty path, so the parts are split on single spaces.
    auto doubled = parse_link_head("POST  /v1/add");
    EXPECT_EQ(doubled.method, "POST");
    EXPECT_EQ(doubled.path, "");
    EXPECT_EQ(parse_link_head("").method, "");

    auto invalid = parse_link_head("POST /v1/\xff HTTP/1.1");
    // An invalid UTF-8 byte in the path is replaced rather than kept.
    EXPECT_EQ(invalid.path, "/v1/\xEF\xBF\xBD");
}

TEST(LinkRequestHead, ContentLengthIsADecimalOrZero)
{
    // Only plain decimal digits with an optional plus sign are read, across the whole 64-bit
    // unsigned range; any other text, a minus sign, a space, hex or overflow reads as 0.
    std::vector<std::pair<std::optional<std::string>, std::uint64_t>> const cases {
        { std::nullopt, 0 }, { "", 0 }, { "12", 12 }, { "+12", 12 }, { "-1", 0 }, { "12a", 0 }, { " 12", 0 }, { "+", 0 },
        { "18446744073709551615", 18446744073709551615u }, { "18446744073709551616", 0 }, { "0x10", 0 },
    };
    for (auto const& [value, length] : cases)
        EXPECT_EQ(parse_content_length(value), length) << value.value_or("(none)");
}

// Feeds the bytes in pieces of `piece` bytes, then closes when `close` says so.
LinkRequestReader feed(std::string const& bytes, std::size_t piece, bool close = false)
{
    LinkRequestReader reader(PORT);
    // Stops feeding once progress leaves NeedMore, so bytes that come after a finished request are
    // never taken.
    for (std::size_t at = 0; at < bytes.size() && reader.progress() == Progress::NeedMore; at += piece)
        reader.take(std::string_view(bytes).substr(at, piece));
    if (close)
        reader.peer_closed();
    return reader;
}

TEST(LinkRequestReader, ReadsABodyInAnyPiecesAndCutsItToItsLength)
{
    // The bytes after the five-byte body stand for a second request and must not reach this body,
    // whatever the piece size.
    auto const request = head_with(good_headers("Content-Length: 5\r\n")) + "hello, and a second request";
    for (std::size_t piece : { 1u, 3u, 7u, 2048u }) {
        auto reader = feed(request, piece);
        ASSERT_EQ(reader.progress(), Progress::Complete) << piece;
        EXPECT_EQ(reader.request().body, "hello") << piece;
    }
}

TEST(LinkRequestReader, AShortBodyGoesOnWhenThePeerCloses)
{
    auto const request = head_with(good_headers("Content-Length: 50\r\n")) + "part";
    auto open = feed(request, 2048);
    // Only 4 of the 50 promised bytes have come, so the reader waits; once the peer closes, it
    // finishes with what it has.
    EXPECT_EQ(open.progress(), Progress::NeedMore);
    auto closed = feed(request, 2048, true);
    ASSERT_EQ(closed.progress(), Progress::Complete);
    EXPECT_EQ(closed.request().body, "part");
}

TEST(LinkRequestReader, AHeadWithoutItsEndIsDroppedOnClose)
{
    // A head without its blank line is dropped when the peer closes, and so is a connection that
    // sent nothing at all.
    EXPECT_EQ(feed("POST /v1/hello HTTP/1.1\r\nHost: 127.0.0.1:47295\r\n", 2048, true).progress(), Progress::Dropped);
    EXPECT_EQ(feed("", 1, true).progress(), Progress::Dropped);
}

TEST(LinkRequestReader, NoLengthMeansAnEmptyBody)
{
    // A length that is not a number reads as 0, so the request completes right after its head and
    // the rest is ignored.
    auto reader = feed(head_with(good_headers("Content-Length: many\r\n")) + "ignored", 2048);
    ASSERT_EQ(reader.progress(), Progress::Complete);
    EXPECT_EQ(reader.request().body, "");
}

TEST(LinkRequestReader, AnOverlongLengthIsRefusedBeforeTheBody)
{
    // The refusal comes as soon as the head is read, before any body arrives.
    auto reader = feed(head_with(good_headers("Content-Length: 8193\r\n")), 2048);
    ASSERT_EQ(reader.progress(), Progress::Refused);
    EXPECT_EQ(reader.refusal(), (LinkRefusal { 413, "request too large" }));
}

TEST(LinkRequestReader, AHeadPastTheLimitIsRefusedUnlessItsEndCameInTheSameRead)
{
    auto const start = head_with(good_headers("X-Pad: "));
    // 9000 bytes without the blank line: refused once more than 8192 have come.
    auto const endless = start + std::string(9000 - start.size(), 'a');
    // Fed in pieces of 2048, the fifth read passes 8192 bytes without the end and is refused.
    auto refused = feed(endless, 2048);
    ASSERT_EQ(refused.progress(), Progress::Refused);
    EXPECT_EQ(refused.refusal(), (LinkRefusal { 431, "headers too large" }));
    // Bare line feeds never end a head.
    EXPECT_EQ(feed(std::string(9000, '\n'), 2048).progress(), Progress::Refused);

    // The read that carries the head from 8000 to 9000 bytes also brings its end: accepted.
    auto const padded = start + std::string(9000 - start.size() - 6, 'a') + "\r\n\r\n{}";
    LinkRequestReader reader(PORT);
    // The limit is checked once per read, against what is still missing after it: 8000 bytes
    // without the end still reads on.
    EXPECT_EQ(reader.take(std::string_view(padded).substr(0, 8000)), Progress::NeedMore);
    EXPECT_EQ(reader.take(std::string_view(padded).substr(8000)), Progress::Complete);

    // Just under the limit still reads on.
    EXPECT_EQ(feed(std::string(8192, 'a'), 2048).progress(), Progress::NeedMore);
    EXPECT_EQ(feed(std::string(8193, 'a'), 2048).progress(), Progress::Refused);
}

TEST(LinkRequestReader, TheHeadEndMaySpanReads)
{
    auto const request = head_with(good_headers("Content-Length: 2\r\n")) + "{}";
    auto const end = request.find("\r\n\r\n");
    LinkRequestReader reader(PORT);
    // The head's end is split as "\r", then "\n\r", then "\n" together with the body, so the
    // reader has to find it across the edges of pieces.
    reader.take(std::string_view(request).substr(0, end + 1));
    reader.take(std::string_view(request).substr(end + 1, 2));
    EXPECT_EQ(reader.take(std::string_view(request).substr(end + 3)), Progress::Complete);
    EXPECT_EQ(reader.request().body, "{}");
}

}
}
