/*
 * Tests parse_release_feed, which reads the feed's JSON into a release plus the download for one
 * platform key. It also tests updater_config_from, which keeps a configured feed URL and key only
 * when the URL is a loopback HTTP address. The feed tests cover the full form, the optional parts,
 * and bodies that must each fail as UpdateError::Kind::Unexpected. The config tests check the
 * fallback to RELEASE_FEED_URL and RELEASE_PUBLIC_KEY with allow_http turned off.
 */
#include "core/update/config.hpp"
#include "core/update/feed.hpp"

#include <gtest/gtest.h>

namespace veskaro {
namespace {

TEST(ReleaseFeed, ReadsTheReleaseAndThisSystemsDownload)
{
    // Only the platform named by the second argument is picked; the windows entry is ignored.
    auto const release = parse_release_feed(
        R"({"version":"1.2.0","notes":"Faster checks","pub_date":"2026-12-01T10:00:00Z","platforms":{"linux-x86_64":{"url":"https://x/a","signature":"c2ln"},"windows-x86_64":{"url":"https://x/b","signature":"d2lu"}}})",
        "linux-x86_64");
    ASSERT_TRUE(release) << release.error().message;
    EXPECT_EQ(release->version, "1.2.0");
    EXPECT_EQ(release->notes, "Faster checks");
    EXPECT_EQ(release->pub_date, "2026-12-01T10:00:00Z");
    ASSERT_TRUE(release->download);
    EXPECT_EQ(release->download->url, "https://x/a");
    EXPECT_EQ(release->download->signature, "c2ln");
}

TEST(ReleaseFeed, NotesAndDateMayBeMissingOrNullAndTheDownloadAbsent)
{
    // Missing notes and null notes both read as no notes. A platforms object without this system's
    // key means no download, not an error.
    for (auto const* body : { R"({"version":"1.2.0"})", R"({"version":"1.2.0","notes":null,"pub_date":null,"platforms":{}})",
             R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"https://x/b","signature":"d2lu"}}})" }) {
        auto const release = parse_release_feed(body, "linux-x86_64");
        ASSERT_TRUE(release) << body;
        EXPECT_FALSE(release->notes);
        EXPECT_FALSE(release->download);
    }
}

TEST(ReleaseFeed, AnythingElseIsAnUnexpectedAnswer)
{
    // Each body breaks one rule: not JSON, not an object, a byte-order mark, no version, a version
    // that isn't a string or isn't a full semver, or notes, platforms or this platform's entry of
    // the wrong type or missing its signature.
    for (auto const* body : { "", "<html>maintenance</html>", "[]", "\xEF\xBB\xBF{\"version\":\"1.2.0\"}", R"({"notes":"no version"})", R"({"version":1})",
             R"({"version":"v1.2.0"})", R"({"version":"1.2"})", R"({"version":"1.2.0","notes":5})", R"({"version":"1.2.0","platforms":[]})",
             R"({"version":"1.2.0","platforms":{"linux-x86_64":"https://x/a"}})", R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"https://x/a"}}})",
             R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"https://x/a","signature":7}}})" }) {
        auto const release = parse_release_feed(body, "linux-x86_64");
        ASSERT_FALSE(release) << body;
        EXPECT_EQ(release.error().kind, UpdateError::Kind::Unexpected) << body;
    }
}

TEST(UpdaterConfig, TakesOnlyALoopbackFeedAndTheKeyOnlyWithIt)
{
    for (auto const* url : { "http://127.0.0.1:8080/latest.json", "http://localhost:1/", "http://127.0.0.1:65535/a/b" })
        EXPECT_TRUE(is_loopback_feed_url(url)) << url;
    // Refused are https, a missing path, a missing port, port 0, a port past 65535, a port with a
    // leading zero or trailing letters, another loopback address, a host that only begins with
    // localhost, and a public host.
    for (auto const* url : { "https://127.0.0.1:8080/latest.json", "http://127.0.0.1:8080", "http://127.0.0.1/latest.json", "http://127.0.0.1:0/x",
             "http://127.0.0.1:65536/x", "http://127.0.0.1:080/x", "http://127.0.0.1:80x/x", "http://127.0.0.2:80/x", "http://localhost.evil:80/x",
             "http://example.com/latest.json" })
        EXPECT_FALSE(is_loopback_feed_url(url)) << url;

    auto const loopback = updater_config_from({ .feed_url = "http://127.0.0.1:8080/latest.json", .public_key = "KEY", .temp_dir = "/var/tmp/x" });
    EXPECT_EQ(loopback.feed_url, "http://127.0.0.1:8080/latest.json");
    EXPECT_EQ(loopback.public_key, "KEY");
    EXPECT_TRUE(loopback.allow_http);
    EXPECT_EQ(loopback.temp_root, "/var/tmp/x");

    // A non-loopback URL drops the configured key along with it, and a relative temp_dir falls
    // back to /tmp.
    auto const elsewhere = updater_config_from({ .feed_url = "https://evil.example/latest.json", .public_key = "KEY", .temp_dir = "relative" });
    EXPECT_EQ(elsewhere.feed_url, RELEASE_FEED_URL);
    EXPECT_EQ(elsewhere.public_key, RELEASE_PUBLIC_KEY);
    EXPECT_FALSE(elsewhere.allow_http);
    EXPECT_EQ(elsewhere.temp_root, "/tmp");

    // With no feed URL given, the configured key is ignored as well.
    EXPECT_EQ(updater_config_from({ .public_key = "KEY" }).public_key, RELEASE_PUBLIC_KEY);
}

}
}
