/*
 * Checks how covers are recognised and fetched: the file extension chosen from a content type,
 * which cover addresses a configuration lets the client fetch, and fetch_cover's refusal of
 * non-images, oversized bodies and disallowed addresses. The fetch test's fake forum records each
 * request, so its count shows how many of the calls reached the forum.
 */
#include "core/f95/cover.hpp"
#include "fake_forum.hpp"

#include <gtest/gtest.h>

using namespace veskaro;
using namespace veskaro::testing;

// Matching is case-sensitive, and a webp type with png in its parameters still gives webp. svg,
// html and empty types give no extension.
TEST(CoverExtension, TheFirstRowFoundAnywhereDecidesAndCaseCounts)
{
    std::vector<std::pair<std::string, std::optional<std::string>>> const cases {
        { "image/jpeg", "jpg" },
        { "image/jpg", "jpg" },
        { "image/png", "png" },
        { "image/apng", "png" },
        { "image/webp", "webp" },
        { "image/avif", "avif" },
        { "image/gif", "gif" },
        { "image/webp; hint=png", "webp" },
        { "image/svg+xml", std::nullopt },
        { "text/html", std::nullopt },
        { "", std::nullopt },
        { "IMAGE/PNG", std::nullopt },
    };
    for (auto const& [content_type, extension] : cases) {
        auto const found = cover_extension(content_type);
        // found is converted into std::optional<std::string> so it can be compared with the
        // table's expected value.
        EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, extension) << content_type;
    }
}

// Production allows https to any host and refuses http. A loopback configuration also allows http,
// but only at its own base. The port 40000 case starts with the 4000 base as text and is still
// refused, so the port must match exactly.
TEST(CoverUrl, HttpsAnywhereAndHttpOnlyFromTheLoopbackForum)
{
    // A default F95Config serves as the production configuration here.
    F95Config production;
    EXPECT_TRUE(is_fetchable_cover_url(production, "https://attachments.f95zone.to/a.jpg"));
    EXPECT_FALSE(is_fetchable_cover_url(production, "http://attachments.f95zone.to/a.jpg"));
    EXPECT_FALSE(is_fetchable_cover_url(production, "file:///etc/passwd"));
    F95Config loopback;
    loopback.base = "http://127.0.0.1:4000";
    loopback.allow_http = true;
    EXPECT_TRUE(is_fetchable_cover_url(loopback, "http://127.0.0.1:4000/cover/1"));
    EXPECT_FALSE(is_fetchable_cover_url(loopback, "http://127.0.0.1:40000/cover/1"));
    EXPECT_FALSE(is_fetchable_cover_url(loopback, "http://10.0.0.1/cover/1"));
}

TEST(FetchCover, AnswersTheBytesAndRefusesWhatIsNoImage)
{
    FakeForum forum([](httplib::Request const& request, httplib::Response& response) {
        if (request.path == "/ok.png")
            response.set_content(std::string("\x89PNG\0body", 9), "image/png");
        else if (request.path == "/page")
            response.set_content("<html></html>", "text/html; charset=utf-8");
        else if (request.path == "/big")
            response.set_content(std::string(2000, 'x'), "image/jpeg");
    });
    auto config = test_config(forum);
    // A 1000-byte cap makes the 2000-byte /big body too large.
    config.cover_limit = 1000;
    auto client = make_client(config);

    auto ok = run(fetch_cover(*client, forum.base() + "/ok.png"));
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->bytes, std::string("\x89PNG\0body", 9));
    EXPECT_EQ(ok->extension, "png");
    // The error repeats the full content type, parameters included.
    EXPECT_EQ(run(fetch_cover(*client, forum.base() + "/page")).error(), F95Error::unexpected("not an image (text/html; charset=utf-8)"));
    EXPECT_EQ(run(fetch_cover(*client, forum.base() + "/big")).error().kind, F95Error::Kind::Unexpected);
    EXPECT_EQ(run(fetch_cover(*client, "http://127.0.0.2:1/x.png")).error(), F95Error::unexpected("not an https address"));
    // Three requests reached the forum: one for /ok.png, one for /page and one for /big.
    EXPECT_EQ(forum.targets().size(), 3u);
}
