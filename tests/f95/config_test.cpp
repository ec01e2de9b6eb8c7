/*
 * Checks the two environment overrides of the forum configuration. VESKARO_FORUM_URL moves the
 * forum only to a loopback http address with an explicit port, and VESKARO_FORUM_TIMEOUT_MS
 * shortens the time-out only when that move took effect. Any rejected value leaves the production
 * defaults in place. The tests change the process environment with setenv, so later tests see what
 * earlier ones left set, and the last test removes both variables before it ends.
 */
#include "core/f95/config.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>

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
    // With no override every default shows: a 500 ms gap, a 30 s time-out and a body cap of 32 ×
    // 1024 × 1024 = 33,554,432 bytes.
    EXPECT_EQ(config.request_gap, std::chrono::milliseconds(500));
    EXPECT_EQ(config.timeout, std::chrono::seconds(30));
    EXPECT_EQ(config.user_agent, "Veskaro/1.0.0");
    EXPECT_EQ(config.body_limit, 32u * 1024 * 1024);
}

// Only plain decimal digits without a leading zero, from 1 to 30000 ms, are accepted. Zero, signs,
// fractions, units and the empty string give no value, and 30000 is exactly the 30 s production
// time-out.
TEST(ForumTimeoutOverride, OnlyWholeMillisecondsUpToTheProductionLimit)
{
    struct Case {
        char const* value;
        std::optional<std::chrono::milliseconds> timeout;
    };
    for (auto const& [value, timeout] : std::initializer_list<Case> {
             { "1", std::chrono::milliseconds(1) },
             { "1500", std::chrono::milliseconds(1500) },
             { "30000", std::chrono::seconds(30) },
             { "30001", std::nullopt },
             { "99999", std::nullopt },
             { "0", std::nullopt },
             { "0150", std::nullopt },
             { "-5", std::nullopt },
             { "1.5", std::nullopt },
             { "15s", std::nullopt },
             { "", std::nullopt },
         }) {
        EXPECT_EQ(forum_timeout_from(value), timeout) << value;
    }
}

TEST(ForumTimeoutOverride, TheEnvironmentShortensTheTimeOutOnlyForALoopbackForum)
{
    ::setenv("VESKARO_FORUM_TIMEOUT_MS", "1500", 1);
    ::setenv("VESKARO_FORUM_URL", "http://127.0.0.1:4321", 1);
    // 1500 ms applies only because the forum address is a loopback one.
    EXPECT_EQ(f95_config_from_environment().timeout, std::chrono::milliseconds(1500));

    ::setenv("VESKARO_FORUM_URL", "https://f95zone.to", 1);
    // The timeout override is ignored when the forum address is a production https one, or when no
    // address is given at all.
    EXPECT_EQ(f95_config_from_environment().timeout, std::chrono::seconds(30));

    ::unsetenv("VESKARO_FORUM_URL");
    EXPECT_EQ(f95_config_from_environment().timeout, std::chrono::seconds(30));

    ::setenv("VESKARO_FORUM_URL", "http://127.0.0.1:4321", 1);
    ::setenv("VESKARO_FORUM_TIMEOUT_MS", "soon", 1);
    // A timeout value that fails to parse leaves the 30 s default in place, even for a loopback
    // forum.
    EXPECT_EQ(f95_config_from_environment().timeout, std::chrono::seconds(30));

    ::unsetenv("VESKARO_FORUM_URL");
    ::unsetenv("VESKARO_FORUM_TIMEOUT_MS");
}
