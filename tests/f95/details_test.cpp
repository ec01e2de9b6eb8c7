/*
 * Tests the helpers that turn a forum feed entry into game details: engine and development status
 * from prefix ids, UTC calendar dates from Unix seconds, rewriting a preview cover address to the
 * full-size one, and game_details_from_entry, which combines them. Each test is a table of inputs,
 * each paired with the value the helper must return.
 */
#include "core/f95/details.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace veskaro;

// Both helpers pass over ids they don't map and stop at the first they do. In {13, 7, 20} the
// engine comes from 7 and the status from 20, while {18, 22} gives Completed and {22, 18} gives
// Abandoned. A 5, 12, 14, 17 or 47 before 7 makes the engine Other.
TEST(Prefixes, TheFirstKnownIdDecidesEngineAndStatus)
{
    struct Case {
        std::vector<std::uint32_t> prefixes;
        Engine engine;
        DevStatus status;
    };
    for (auto const& [prefixes, engine, status] : std::initializer_list<Case> {
             { {}, Engine::Other, DevStatus::Ongoing },
             { { 13, 7, 20 }, Engine::RenPy, DevStatus::OnHold },
             { { 5, 7 }, Engine::Other, DevStatus::Ongoing },
             { { 18, 22 }, Engine::Other, DevStatus::Completed },
             { { 22, 18 }, Engine::Other, DevStatus::Abandoned },
             { { 9, 13, 19 }, Engine::Other, DevStatus::Ongoing },
             { { 1 }, Engine::Qsp, DevStatus::Ongoing },
             { { 2 }, Engine::RpgMaker, DevStatus::Ongoing },
             { { 3 }, Engine::Unity, DevStatus::Ongoing },
             { { 4 }, Engine::Html, DevStatus::Ongoing },
             { { 6 }, Engine::Java, DevStatus::Ongoing },
             { { 8 }, Engine::Flash, DevStatus::Ongoing },
             { { 30 }, Engine::WolfRpg, DevStatus::Ongoing },
             { { 31, 3 }, Engine::Unreal, DevStatus::Ongoing },
             { { 116 }, Engine::Godot, DevStatus::Ongoing },
             { { 12, 7 }, Engine::Other, DevStatus::Ongoing },
             { { 14, 7 }, Engine::Other, DevStatus::Ongoing },
             { { 17, 7 }, Engine::Other, DevStatus::Ongoing },
             { { 47, 7 }, Engine::Other, DevStatus::Ongoing },
         }) {
        EXPECT_EQ(engine_from_prefixes(prefixes), engine) << ::testing::PrintToString(prefixes);
        EXPECT_EQ(dev_status_from_prefixes(prefixes), status) << ::testing::PrintToString(prefixes);
    }
}

// Zero and negative seconds give no date. Otherwise the day is the number of whole 86400-second
// days, so 86399 is still 1970-01-01 and 86400 is the next day. 951782400 is exactly 11016 days,
// which lands on 2000-02-29, and even INT64_MAX still yields a date.
TEST(Dates, UnixSecondsBecomeUtcDays)
{
    struct Case {
        std::int64_t seconds;
        std::optional<std::string> date;
    };
    for (auto const& [seconds, date] : std::initializer_list<Case> {
             { 0, std::nullopt },
             { -1, std::nullopt },
             { INT64_MIN, std::nullopt },
             { 1, "1970-01-01" },
             { 86399, "1970-01-01" },
             { 86400, "1970-01-02" },
             { 951782400, "2000-02-29" },
             { 951868799, "2000-02-29" },
             { 951868800, "2000-03-01" },
             { 1700000000, "2023-11-14" },
             { 4107542400, "2100-03-01" }, // 2100 is no leap year
             { 253402300799, "9999-12-31" },
             { 253402300800, "10000-01-01" },
             { INT64_MAX, "292277026596-12-04" },
         }) {
        EXPECT_EQ(ymd_from_unix(seconds), date) << seconds;
    }
}

// Only the exact lower-case https preview prefix followed by a slash is replaced, at its first
// occurrence anywhere in the text and only once. Other hosts, upper case, plain http and the bare
// host without a path stay as they are.
TEST(Covers, ThePreviewHostBecomesTheAttachmentsHostOnce)
{
    struct Case {
        char const* cover;
        char const* full;
    };
    for (auto const& [cover, full] : std::initializer_list<Case> {
             { "https://preview.f95zone.to/2024/01/1_cover.jpg", "https://attachments.f95zone.to/2024/01/1_cover.jpg" },
             { "https://images.example/1.jpg", "https://images.example/1.jpg" },
             { "x https://preview.f95zone.to/a", "x https://attachments.f95zone.to/a" },
             { "https://preview.f95zone.to/https://preview.f95zone.to/", "https://attachments.f95zone.to/https://preview.f95zone.to/" },
             { "https://PREVIEW.F95ZONE.TO/a.jpg", "https://PREVIEW.F95ZONE.TO/a.jpg" },
             { "http://preview.f95zone.to/a.jpg", "http://preview.f95zone.to/a.jpg" },
             { "https://preview.f95zone.to", "https://preview.f95zone.to" },
         }) {
        EXPECT_EQ(full_size_cover_url(cover), full) << cover;
    }
    // The second argument names the host to replace and the host to put in its place.
    EXPECT_EQ(full_size_cover_url("https://small.test/c.png", { "small.test", "big.test" }), "https://big.test/c.png");
}

TEST(GameDetailsFromEntry, FillsEveryField)
{
    // The version keeps its spaces, 86400 seconds gives the second day of 1970, the preview cover
    // is rewritten, and prefixes 3 and 22 give Unity and Abandoned.
    FeedEntry const entry { 1, "Title", "Dev", " v0.1 ", "https://preview.f95zone.to/c.jpg", 86400, { 3, 22 } };
    auto const details = game_details_from_entry(entry);
    EXPECT_EQ(details.title, "Title");
    EXPECT_EQ(details.latest_version, " v0.1 ");
    EXPECT_EQ(details.developer, "Dev");
    EXPECT_EQ(details.thread_updated, "1970-01-02");
    EXPECT_EQ(details.cover_url, "https://attachments.f95zone.to/c.jpg");
    EXPECT_EQ(details.dev_status, DevStatus::Abandoned);
    EXPECT_EQ(details.engine, Engine::Unity);

    struct Case {
        char const* version;
        char const* cover;
        char const* latest;
        std::optional<std::string> cover_url;
    };
    // A version that is empty or only whitespace, an ideographic space included, becomes Unknown.
    // The cover becomes absent only when it is empty, and a blank cover is kept as given.
    for (auto const& [version, cover, latest, cover_url] : std::initializer_list<Case> {
             { "", "", "Unknown", std::nullopt },
             { "   ", "   ", "Unknown", "   " },
             { "\u3000\t", "x", "Unknown", "x" },
             { "Final", "https://elsewhere/c.jpg", "Final", "https://elsewhere/c.jpg" },
         }) {
        // Zero seconds and no prefixes, so the date is absent and the engine and status take their
        // defaults.
        FeedEntry const sparse { 2, "T", "", version, cover, 0, {} };
        auto const got = game_details_from_entry(sparse);
        EXPECT_EQ(got.latest_version, latest) << '"' << version << '"';
        EXPECT_EQ(got.cover_url, cover_url) << '"' << cover << '"';
        EXPECT_EQ(got.developer, "");
        EXPECT_EQ(got.thread_updated, std::nullopt);
        EXPECT_EQ(got.engine, Engine::Other);
        EXPECT_EQ(got.dev_status, DevStatus::Ongoing);
    }
}
