/*
 * Tests parse_strict_json, which builds a JsonNode tree that keeps every object member in order,
 * repeated keys included. Each test parses a text and then checks one of three things: the tree,
 * the lookup done by last_member, or the conversion back by to_ordered_json. Refused text is
 * checked by its JsonFault kind and description. Valid text must convert to exactly what
 * nlohmann::ordered_json::parse reads, and a NotJson refusal must carry nlohmann's own error
 * detail. This holds the parser to nlohmann's grammar and wording.
 */
#include "core/text/strict_json.hpp"

#include <gtest/gtest.h>

using namespace veskaro;

namespace {

using Kind = JsonNode::Kind;

// The keys of an object's members, in order.
std::vector<std::string> keys_of(JsonNode const& object)
{
    std::vector<std::string> keys;
    // Each member is a key and value pair, and the vector keeps repeated keys, so the tests can
    // see duplicates that a map would merge.
    for (auto const& [key, value] : object.members)
        keys.push_back(key);
    return keys;
}

}

TEST(StrictJson, KeepsEveryMemberOfAnObjectInOrderAtAnyDepth)
{
    // The key "a" appears twice at the top and "k" twice in the object inside the array, with
    // spaces around the whole text, so order and duplicates are checked at two depths.
    auto const root = parse_strict_json(R"( {"a":[{"k":1,"j":true,"k":-2}],"b":"x","a":null} )");
    ASSERT_TRUE(root.has_value()) << describe_json_fault(root.error());
    ASSERT_EQ(keys_of(*root), (std::vector<std::string> { "a", "b", "a" }));
    auto const& inner = root->members[0].second.items.at(0);
    ASSERT_EQ(keys_of(inner), (std::vector<std::string> { "k", "j", "k" }));
    // 1 is expected as Unsigned while -2 is read through signed_value, so the kind follows the
    // sign of the number.
    EXPECT_EQ(inner.members[0].second.kind, Kind::Unsigned);
    EXPECT_EQ(inner.members[0].second.unsigned_value, 1u);
    EXPECT_TRUE(inner.members[1].second.boolean);
    EXPECT_EQ(inner.members[2].second.signed_value, -2);

    // What nlohmann keeps of a repeated key is the last value.
    EXPECT_EQ(last_member(inner, "k")->signed_value, -2);
    EXPECT_EQ(last_member(*root, "a")->kind, Kind::Null);
    EXPECT_EQ(last_member(*root, "none"), nullptr);
    // to_ordered_json merges repeated keys: "a" stays first in place but takes its last value,
    // null, as nlohmann would.
    EXPECT_EQ(to_ordered_json(*root).dump(), R"({"a":null,"b":"x"})");
}

TEST(StrictJson, KeepsValidTextAsNlohmannReadsIt)
{
    // The texts cover escapes, negative zero, the largest unsigned and smallest signed 64-bit
    // integers, an exponent, empty containers, nested arrays, a bare string wrapped in every JSON
    // white-space byte, and a bare number.
    for (char const* text : {
             R"({"t":"caf\u00e9 \"q\"","n":-0,"u":18446744073709551615,"i":-9223372036854775808,"f":1.5e3,"e":[],"o":{},"z":null,"b":false})",
             R"([1,[2,[3,{"x":[]}]],"s"])",
             " \t\r\n\"just text\"\n",
             "0",
         }) {
        auto const root = parse_strict_json(text);
        ASSERT_TRUE(root.has_value()) << text << ": " << describe_json_fault(root.error());
        EXPECT_EQ(to_ordered_json(*root), nlohmann::ordered_json::parse(text)) << text;
    }
}

TEST(StrictJson, RefusesAByteOrderMarkAZeroByteAndAnythingNotJson)
{
    struct Case {
        std::string text;
        JsonFault::Kind kind;
        std::string description; // a part of it
    };
    for (auto const& [text, kind, description] : std::initializer_list<Case> {
             { "\xEF\xBB\xBF{}", JsonFault::Kind::ByteOrderMark, "byte-order mark" },
             { std::string("{}\0", 3), JsonFault::Kind::ZeroByte, "zero byte" },
             { std::string("{\"a\":\"\0\"}", 8), JsonFault::Kind::ZeroByte, "zero byte" },
             { "", JsonFault::Kind::NotJson, "syntax error while parsing value - unexpected end of input" },
             { "{} {}", JsonFault::Kind::NotJson, "syntax error while parsing value - unexpected '{'" },
             { "{\"a\":1,}", JsonFault::Kind::NotJson, "syntax error while parsing object key" },
             { "[1e999]", JsonFault::Kind::NotJson, "number overflow parsing '1e999'" },
             { "\"\xFF\"", JsonFault::Kind::NotJson, "syntax error while parsing value - invalid string: ill-formed UTF-8 byte" },
         }) {
        auto const root = parse_strict_json(text);
        ASSERT_FALSE(root.has_value()) << text;
        EXPECT_EQ(root.error().kind, kind) << text;
        EXPECT_NE(describe_json_fault(root.error()).find(description), std::string::npos) << text << ": " << describe_json_fault(root.error());
        // A fault is described as nlohmann describes it, without its tag.
        if (kind == JsonFault::Kind::NotJson) {
            try {
                auto const parsed = nlohmann::json::parse(text);
                (void)parsed;
                // Reaching this line means nlohmann accepted a text that the strict parser
                // refused, and that counts as a failure.
                ADD_FAILURE() << text;
            } catch (nlohmann::json::exception const& error) {
                EXPECT_TRUE(std::string_view(error.what()).ends_with(root.error().detail)) << text;
            }
        }
    }
}

TEST(StrictJson, ChecksButElidesContainersBelowTheKeptDepth)
{
    // The second argument is the kept depth. With 2, the root and "a" keep their contents, while
    // "b" and "d" one level below are marked elided and left empty. The repeated "c" inside them
    // is still accepted.
    auto const root = parse_strict_json(R"({"a":{"b":{"c":1,"c":2},"d":[[]]}})", 2);
    ASSERT_TRUE(root.has_value());
    auto const& a = *last_member(*root, "a");
    EXPECT_FALSE(a.elided);
    auto const& b = *last_member(a, "b");
    EXPECT_EQ(b.kind, Kind::Object);
    EXPECT_TRUE(b.elided);
    EXPECT_TRUE(b.members.empty());
    EXPECT_EQ(last_member(a, "d")->kind, Kind::Array);
    EXPECT_TRUE(last_member(a, "d")->elided);
    // Below the kept depth the text is still checked.
    EXPECT_FALSE(parse_strict_json(R"({"a":{"b":{"c":}}})", 2).has_value());

    // Nesting far past any kept depth neither overflows the stack nor is refused.
    std::string const deep = std::string(100000, '[') + std::string(100000, ']');
    // 100000 nested arrays parsed with the default kept depth must succeed, so no nesting limit
    // refuses them.
    auto const nested = parse_strict_json(deep);
    ASSERT_TRUE(nested.has_value());
    EXPECT_EQ(nested->kind, Kind::Array);
}
