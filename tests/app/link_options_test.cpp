/*
 * Checks that link_port_from keeps an environment value only when it is a whole, unprivileged port
 * number, and falls back to LINK_PORT for an unset, empty, signed, spaced, out-of-range or partly
 * numeric value.
 */
#include "app/link/link_options.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace veskaro {
namespace {

struct PortCase {
    char const* name;
    std::optional<std::string> value;
    std::uint16_t port;
};

TEST(LinkPort, TakesOnlyAWholeUnprivilegedPortFromTheEnvironment)
{
    // Both 80 and 65536 fall back, while 65535 is accepted.
    std::vector<PortCase> const cases {
        { "unset", std::nullopt, LINK_PORT },
        { "a free port", "40123", 40123 },
        { "the highest", "65535", 65535 },
        { "empty", "", LINK_PORT },
        { "privileged", "80", LINK_PORT },
        { "too large", "65536", LINK_PORT },
        { "trailing text", "40123x", LINK_PORT },
        { "negative", "-40123", LINK_PORT },
        { "spaces", " 40123", LINK_PORT },
    };
    for (auto const& c : cases)
        EXPECT_EQ(link_port_from(c.value), c.port) << c.name;
}

}
}
