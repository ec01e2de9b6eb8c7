#include <gtest/gtest.h>

#include "platform/bridge.hpp"
#include "platform/route.hpp"

using namespace veskaro::platform;

TEST(PercentDecode, DecodesAndRefusesBrokenEscapes)
{
    struct Case {
        std::string_view in;
        std::optional<std::string> out;
    };
    // A % without two hex digits after it makes the whole input fail rather than pass through, a
    // decoded zero byte is refused too, and lowercase hex is accepted.
    Case const cases[] = {
        { "%2Fhome%2Fme%2Fcovers%2F1.png", "/home/me/covers/1.png" },
        { "/plain/path", "/plain/path" },
        { "a+b", "a+b" }, // no form decoding: "+" is a plus
        { "%e2%82%ac", "\xe2\x82\xac" },
        { "%", std::nullopt },
        { "%2", std::nullopt },
        { "abc%", std::nullopt },
        { "%zz", std::nullopt },
        { "%2g", std::nullopt },
        { "a%00b", std::nullopt },
        { "", "" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
}

TEST(PercentEncode, RoundTripsEveryByteLikeEncodeUriComponent)
{
    // Every byte but zero, which percent_decode refuses, must come back unchanged after encoding.
    std::string all;
    for (int i = 1; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    EXPECT_EQ(percent_decode(percent_encode(all)), all);
    // Slashes are encoded too, and non-ASCII text is encoded byte by byte from its UTF-8, in
    // uppercase hex.
    EXPECT_EQ(percent_encode("/a b/c%d?#&é"), "%2Fa%20b%2Fc%25d%3F%23%26%C3%A9");
}

TEST(MimeType, FollowsTheExtensionCaseInsensitively)
{
    // Text types carry charset utf-8; images and fonts do not.
    EXPECT_EQ(mime_type("/index.html"), "text/html; charset=utf-8");
    EXPECT_EQ(mime_type("/assets/index-1a2b.js"), "text/javascript; charset=utf-8");
    EXPECT_EQ(mime_type("/assets/index.css"), "text/css; charset=utf-8");
    EXPECT_EQ(mime_type("/mark.svg"), "image/svg+xml");
    EXPECT_EQ(mime_type("/assets/fraunces-latin.woff2"), "font/woff2");
    EXPECT_EQ(mime_type("/covers/123.AVIF"), "image/avif");
    EXPECT_EQ(mime_type("/covers/123.webp"), "image/webp");
    EXPECT_EQ(mime_type("/covers/123.jpg"), "image/jpeg");
    EXPECT_EQ(mime_type("/thumbs/a.png"), "image/png");
    // Only an extension of the file name itself counts: a dot in a folder name gives no type, and
    // unknown extensions fall back to octet-stream.
    EXPECT_EQ(mime_type("/x/no-extension"), "application/octet-stream");
    EXPECT_EQ(mime_type("/dir.d/file"), "application/octet-stream");
    EXPECT_EQ(mime_type("/x/file.exe"), "application/octet-stream");
}

TEST(PagePath, AcceptsOnlyTheAppHost)
{
    // The host must be exactly app: a longer host starting with app, another host or another
    // scheme gives none; query and fragment are cut off and an empty path becomes /.
    EXPECT_EQ(page_path("veskaro://app/"), "/");
    EXPECT_EQ(page_path("veskaro://app"), "/");
    EXPECT_EQ(page_path("veskaro://app/assets/a.js?v=1#x"), "/assets/a.js");
    EXPECT_EQ(page_path("veskaro://app?x"), "/");
    EXPECT_EQ(page_path("veskaro://apple/index.html"), std::nullopt);
    EXPECT_EQ(page_path("veskaro://other/index.html"), std::nullopt);
    EXPECT_EQ(page_path("https://app/index.html"), std::nullopt);
}

TEST(ContentSecurityPolicy, HoldsEveryDirectiveAndTheImageHosts)
{
    // The image hosts are added to img-src as https origins, in the order given.
    auto policy = content_security_policy({ "images.example", "att.example" });
    EXPECT_EQ(policy,
        "default-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self'; "
        "img-src 'self' data: https://images.example https://att.example; connect-src 'self'");
}

TEST(BridgeText, AnswersAreJsonObjectsEvenForBrokenText)
{
    // ordered_json keeps insertion order, so b stays before a in the text.
    EXPECT_EQ(answer_text(nlohmann::ordered_json { { "b", 1 }, { "a", 2 } }), R"({"ok":{"b":1,"a":2}})");
    EXPECT_EQ(answer_text(std::unexpected(std::string("Close the game first."))), R"({"error":"Close the game first."})");
    // Invalid UTF-8 in a message is replaced by U+FFFD, never thrown.
    EXPECT_EQ(answer_text(std::unexpected(std::string("bad \xff text"))), "{\"error\":\"bad \xef\xbf\xbd text\"}");
    // An answer written as text that is not UTF-8 is never passed on: the command fails instead.
    EXPECT_EQ(answer_text(Answer::from_json_text("[\"ok\xc3\xa9\"]")), "{\"ok\":[\"ok\xc3\xa9\"]}");
    EXPECT_EQ(answer_text(Answer::from_json_text("[\"bad \xff\"]")),
        R"({"error":"The answer held text that could not be sent to the window."})");
}

TEST(BridgeText, EventScriptCarriesTheMessageAsOneStringLiteral)
{
    // The payload holds a closing script tag, a raw U+2028 and both kinds of quote, none of which
    // may end the literal early.
    auto script = event_script("library:changed", nlohmann::ordered_json { { "t", "</script>\u2028\"');alert(1)//" } }, false);
    std::string_view const prefix = "window.__veskaroHostReceive && window.__veskaroHostReceive(";
    ASSERT_TRUE(script.starts_with(prefix));
    ASSERT_TRUE(script.ends_with(");"));
    // Cuts the prefix and the closing ); so only the argument is left.
    auto literal = script.substr(prefix.size(), script.size() - prefix.size() - 2);
    // One JSON string literal, ASCII only (no raw line separators), that decodes to the message.
    auto decoded = nlohmann::json::parse(literal);
    ASSERT_TRUE(decoded.is_string());
    for (unsigned char c : literal)
        EXPECT_LT(c, 0x80);
    // The message is JSON inside a JSON string: parsed once for the string, then again for the
    // object.
    auto message = nlohmann::json::parse(decoded.get<std::string>());
    EXPECT_EQ(message["event"], "library:changed");
    EXPECT_EQ(message["payload"]["t"], "</script>\u2028\"');alert(1)//");
    // The third argument adds a host field only when true.
    EXPECT_FALSE(message.contains("host"));
    auto host = event_script("focus", true, true);
    EXPECT_NE(host.find("host"), std::string::npos);
}

namespace {

// {"name": name, "args": {"a": [[...[1]...]]}} with `levels` levels of nesting inside the arguments.
std::string nested_message(std::string_view name, int levels)
{
    // The args object is one of the levels, so only levels-1 brackets are added: levels 3 gives
    // "a":[[1]].
    std::string text = "{\"name\":\"" + std::string(name) + "\",\"args\":{\"a\":";
    text.append(static_cast<std::size_t>(levels - 1), '[');
    text += "1";
    text.append(static_cast<std::size_t>(levels - 1), ']');
    return text + "}}";
}

}

TEST(BridgeText, CommandMessagesNestedTooDeeplyAreRefusedWhileParsed)
{
    // Exactly max_argument_depth levels still parses.
    auto within = parse_command_message(nested_message("set_rating", max_argument_depth));
    ASSERT_TRUE(within) << within.error();
    EXPECT_EQ(within->name, "set_rating");
    EXPECT_TRUE(within->args["a"].is_array());

    // The refusal names the command whether or not it exists, so depth is judged while parsing,
    // before the name is looked up.
    for (int levels : { max_argument_depth + 1, 56000 }) {
        for (auto name : { "set_rating", "no_such_command" }) {
            auto refused = parse_command_message(nested_message(name, levels));
            ASSERT_FALSE(refused) << levels;
            EXPECT_EQ(refused.error(), "invalid arguments for command " + std::string(name) + ": nested deeper than 256 levels");
        }
    }
}

TEST(BridgeText, CommandMessagesNeedAName)
{
    // Empty text, a non-object, a missing name and a non-string name all give the same message.
    for (auto text : { "", "[]", R"({"args":{}})", R"({"name":5})" })
        EXPECT_EQ(parse_command_message(text).error(), "The command message was malformed.") << text;
    auto bare = parse_command_message(R"({"name":"library"})");
    ASSERT_TRUE(bare);
    // A message without args gets an empty object, not null.
    EXPECT_EQ(bare->args, nlohmann::ordered_json::object());
}
