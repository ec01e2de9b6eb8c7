#include "core/f95/config.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace veskaro;

TEST(ForumAddressOverride, OnlyLoopbackHttpWithAPortIsAccepted)
{
    struct Case {
        char const* value;
        bool accepted;
    };
    for (auto const& [value, accepted] : std::initializer_list<Case> {
             { "http://127.0.0.1:8080", true },
             { "http://localhost:1", true },
             { "http://localhost:65535", true },
             { "http://localhost:65536", false },
             { "http://127.0.0.1:0", false },
             { "http://127.0.0.1:", false },
             { "http://127.0.0.1", false },
             { "http://127.0.0.1:80/", false },
             { "http://127.0.0.1:80/path", false },
             { "http://127.0.0.1:80@evil.example:80", false },
             { "https://127.0.0.1:8080", false },
             { "http://127.0.0.2:8080", false },
             { "http://LOCALHOST:8080", false },
             { "http://evil.example:8080", false },
             { "file:///etc/passwd", false },
             { "", false },
         }) {
        auto const url = loopback_forum_url(value);
        EXPECT_EQ(url.has_value(), accepted) << value;
        if (url) {
            EXPECT_EQ(*url, value);
        }
    }
}

TEST(ForumAddressOverride, TheEnvironmentMovesTheForumOnlyToLoopback)
{
    ::setenv("VESKARO_FORUM_URL", "http://localhost:4321", 1);
    auto config = f95_config_from_environment();
    EXPECT_EQ(config.base, "http://localhost:4321");
    EXPECT_TRUE(config.allow_http);

    ::setenv("VESKARO_FORUM_URL", "http://f95.example:4321", 1);
    config = f95_config_from_environment();
    EXPECT_EQ(config.base, "https://f95zone.to");
    EXPECT_FALSE(config.allow_http);

    ::unsetenv("VESKARO_FORUM_URL");
    config = f95_config_from_environment();
    EXPECT_EQ(config.base, "https://f95zone.to");
    EXPECT_EQ(config.request_gap, std::chrono::milliseconds(500));
    EXPECT_EQ(config.timeout, std::chrono::seconds(30));
    EXPECT_EQ(config.user_agent, "Veskaro/1.0.0");
    EXPECT_EQ(config.body_limit, 32u * 1024 * 1024);
}
