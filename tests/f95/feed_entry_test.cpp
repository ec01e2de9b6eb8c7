/*
 * Tests reading and writing feed entries. Each good case is read three ways: from a parsed
 * nlohmann::json, from an nlohmann::ordered_json, and from text through parse_strict_json. All
 * three readings must agree. Bad cases must fail with an error that names the field or fault.
 * Repeated keys can be caught only on the text path, because a parsed nlohmann value has already
 * kept just the last one. The writer tests fix the seven output keys and their order, and check
 * that writing an entry and reading it back gives an equal entry.
 */
#include "core/f95/feed_entry.hpp"

#include <gtest/gtest.h>

using namespace veskaro;
using nlohmann::json;

namespace {

// The entry read from its text with every member kept, as a forum answer's entries are read.
std::expected<FeedEntry, std::string> read_text(char const* text)
{
    // This is the only path that still sees a key written twice, so the refusal cases marked
    // only_in_text are checked through here alone.
    auto const node = parse_strict_json(text);
    if (!node)
        return std::unexpected("not JSON: " + describe_json_fault(node.error()));
    return deserialize_feed_entry(*node);
}

}

TEST(FeedEntryReader, ReadsGoodEntriesWithDefaults)
{
    // The first case shows the aggregate order of FeedEntry: thread id, title, creator, version,
    // cover, ts, prefixes. An absent string reads as empty, ts as 0 and prefixes as an empty list.
    struct Case {
        char const* text;
        FeedEntry entry;
    };
    // These cases pin several rules. Spaces in title and version are kept as sent. Each numeric
    // field accepts its extreme: 2^64-1 for the id, INT64_MIN for ts, 2^32-1 for a prefix. -0
    // reads as 0. A JSON array fills the fields by position from the front. Known fields may use
    // either threadId or thread_id.
    for (auto const& [text, expected] : std::initializer_list<Case> {
             { R"({"threadId":12,"title":"A Game","creator":"Dev","version":"v0.3 ","cover":"https://x/c.jpg","ts":1700000000,"prefixes":[7,18]})",
               { 12, "A Game", "Dev", "v0.3 ", "https://x/c.jpg", 1700000000, { 7, 18 } } },
             { R"({"thread_id":5,"title":" padded "})", { 5, " padded ", "", "", "", 0, {} } },
             { R"({"threadId":18446744073709551615,"title":"max","ts":-9223372036854775808,"prefixes":[0,4294967295]})",
               { 18446744073709551615u, "max", "", "", "", INT64_MIN, { 0, 4294967295u } } },
             { R"({"threadId":1,"title":"t","ts":-5,"rating":4.5,"views":null,"likes":[1]})", { 1, "t", "", "", "", -5, {} } },
             { R"([9,"by position","c","v"])", { 9, "by position", "c", "v", "", 0, {} } },
             { R"({"threadId":-0,"title":"zero","prefixes":[-0]})", { 0, "zero", "", "", "", 0, { 0 } } },
             // Keys inside an ignored member are not the entry's: they may repeat.
             { R"({"threadId":2,"title":"t","extra":{"title":1,"title":2},"more":[{"a":1,"a":1}]})", { 2, "t", "", "", "", 0, {} } },
             // Unknown keys are ignored however often they come, whatever their values.
             { R"({"threadId":1,"rating":4.5,"title":"t","rating":4.5,"tags":[1],"tags":"x","tags":null})", { 1, "t", "", "", "", 0, {} } },
             { R"({"threadId":3,"title":"t","x":null,"":1,"x":{},"":[]})", { 3, "t", "", "", "", 0, {} } },
         }) {
        // json::parse keeps only the last of a repeated key, so the repeated unknown keys in these
        // cases reach the reader just once.
        auto const entry = deserialize_feed_entry(json::parse(text));
        ASSERT_TRUE(entry.has_value()) << text << ": " << entry.error();
        EXPECT_EQ(*entry, expected) << text;
        // The page's side reads the same.
        EXPECT_EQ(deserialize_feed_entry(nlohmann::ordered_json::parse(text)), entry) << text;
        // And so does the reader that sees every member.
        EXPECT_EQ(read_text(text), entry) << text;
    }
}

TEST(FeedEntryReader, RefusesDuplicatesMissingFieldsAndWrongKinds)
{
    struct Case {
        char const* text;
        char const* error_part;
        // A key written twice, which only the text shows: a parsed nlohmann value keeps the last.
        bool only_in_text = false;
    };
    // The expected error is matched as a substring, so most cases fix only the field named. For
    // example, a threadId of -1, 1.0, "1" or 2^64 each need only mention threadId. A ts of 1e3 is
    // refused even though its value is whole, and a ts of 2^63 is one past the signed range. An
    // eight-element array is one element too many.
    for (auto const& [text, error_part, only_in_text] : std::initializer_list<Case> {
             { R"({"threadId":1,"thread_id":1,"title":"t"})", "duplicate field `threadId`" },
             { R"({"title":"t"})", "missing field `threadId`" },
             { R"({"threadId":1})", "missing field `title`" },
             { R"({"threadId":1,"title":null})", "title" },
             { R"({"threadId":1,"title":"t","cover":null})", "cover" },
             { R"({"threadId":1,"title":"t","creator":3})", "creator" },
             { R"({"threadId":-1,"title":"t"})", "threadId" },
             { R"({"threadId":1.0,"title":"t"})", "threadId" },
             { R"({"threadId":"1","title":"t"})", "threadId" },
             { R"({"threadId":18446744073709551616,"title":"t"})", "threadId" },
             { R"({"threadId":1,"title":"t","ts":1.5})", "ts" },
             { R"({"threadId":1,"title":"t","ts":1e3})", "ts" },
             { R"({"threadId":1,"title":"t","ts":9223372036854775808})", "ts" },
             { R"({"threadId":1,"title":"t","prefixes":[4294967296]})", "prefixes" },
             { R"({"threadId":1,"title":"t","prefixes":[-1]})", "prefixes" },
             { R"({"threadId":1,"title":"t","prefixes":7})", "prefixes" },
             { R"({"threadId":1,"title":"t","prefixes":null})", "prefixes" },
             { R"([1])", "missing field `title`" },
             { R"([1,"t","c","v","cv",0,[],"extra"])", "invalid length 8" },
             { R"("just text")", "struct FeedEntry" },
             { R"(null)", "struct FeedEntry" },
             { R"({"threadId":1,"title":"a","title":"b"})", "duplicate field `title`", true },
             { R"({"thread_id":1,"thread_id":1,"title":"t"})", "duplicate field `threadId`", true },
             { R"({"threadId":1,"title":"t","prefixes":[],"prefixes":[1]})", "duplicate field `prefixes`", true },
             // Members are read in order: the first fault met is the one named.
             { R"({"threadId":1,"title":2,"title":"b"})", "title: invalid type: integer `2`", true },
             { R"({"threadId":1,"title":"a","title":2})", "duplicate field `title`", true },
         }) {
        // Cases with a repeated key skip the parsed reader: json::parse would already have kept
        // the last value, so the entry would read without error.
        if (!only_in_text) {
            auto const entry = deserialize_feed_entry(json::parse(text));
            ASSERT_FALSE(entry.has_value()) << text;
            EXPECT_NE(entry.error().find(error_part), std::string::npos) << text << ": " << entry.error();
        }
        // The strict text path must refuse every case, including the ones with repeated keys.
        auto const from_text = read_text(text);
        ASSERT_FALSE(from_text.has_value()) << text;
        EXPECT_NE(from_text.error().find(error_part), std::string::npos) << text << ": " << from_text.error();
    }
}

TEST(FeedEntryReader, AListFailsOnItsFirstBadEntry)
{
    // Each entry in a list may use either spelling of the id, independently of the others.
    auto const good = deserialize_feed_entries(json::parse(R"([{"threadId":1,"title":"a"},{"thread_id":2,"title":"b"}])"));
    ASSERT_TRUE(good.has_value());
    ASSERT_EQ(good->size(), 2u);
    EXPECT_EQ((*good)[1].thread_id, 2u);

    // The second entry has no title, so the whole list fails. A lone object or null is not a list
    // at all.
    EXPECT_FALSE(deserialize_feed_entries(json::parse(R"([{"threadId":1,"title":"a"},{"threadId":2}])")).has_value());
    EXPECT_FALSE(deserialize_feed_entries(json::parse(R"({"threadId":1,"title":"a"})")).has_value());
    EXPECT_FALSE(deserialize_feed_entries(json(nullptr)).has_value());

    // Read from text, a key written twice in the second entry fails the list.
    auto const node = parse_strict_json(R"([{"threadId":1,"title":"a"},{"threadId":2,"title":"b","ts":1,"ts":1}])");
    ASSERT_TRUE(node.has_value());
    // The list's error is exactly the failing entry's error, with no index or prefix added.
    EXPECT_EQ(deserialize_feed_entries(*node), std::unexpected(std::string("duplicate field `ts`")));
}

TEST(FeedEntryWriter, AlwaysWritesAllSevenKeysInOrder)
{
    // The input has the id at 2^64-1 and only a title. The writer must still emit every key,
    // filled with defaults, and must escape the quotes inside the title.
    auto const entry = deserialize_feed_entry(json::parse(R"({"thread_id":18446744073709551615,"title":"Only \"a\" title"})"));
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(feed_entry_to_json(*entry).dump(),
        R"({"threadId":18446744073709551615,"title":"Only \"a\" title","creator":"","version":"","cover":"","ts":0,"prefixes":[]})");

    FeedEntry const full { 3, "T", "C", "V", "https://c", -7, { 1, 2 } };
    EXPECT_EQ(feed_entry_to_json(full).dump(), R"({"threadId":3,"title":"T","creator":"C","version":"V","cover":"https://c","ts":-7,"prefixes":[1,2]})");
    // The round trip, reading back the writer's own output, must give an entry equal to the one
    // written.
    EXPECT_EQ(deserialize_feed_entry(feed_entry_to_json(full)), full);
}
