/*
 * Tests the grammar of parse_semver and the ordering of compare_semver, whose result is negative,
 * zero or positive like a three-way comparison. The cases cover valid versions, malformed ones, a
 * list in strict ascending order, and build metadata.
 */
#include "core/update/semver.hpp"

#include <gtest/gtest.h>

namespace veskaro {
namespace {

TEST(SemVer, ReadsOnlyWellFormedVersions)
{
    for (auto const* text : { "1.0.0", "0.0.0", "10.20.30", "1.1.2-prerelease+meta", "1.0.0-alpha.1", "1.0.0-0.3.7", "1.0.0+20130313144700", "1.0.0-x-y-z.--" })
        EXPECT_TRUE(parse_semver(text)) << text;
    // Refused texts include leading zeros in numbers or numeric prerelease parts, empty
    // identifiers, an underscore, surrounding white space, a trailing newline, and a major number
    // one past the 64-bit range.
    for (auto const* text : { "", "1", "1.2", "1.2.3.4", "v1.2.3", " 1.2.3", "1.2.3 ", "01.2.3", "1.02.3", "1.2.03", "1.2.3-", "1.2.3-01", "1.2.3-a..b",
             "1.2.3+", "1.2.3-a_b", "1.2.-3", "18446744073709551616.0.0", "1.2.3\n" })
        EXPECT_FALSE(parse_semver(text)) << text;
}

TEST(SemVer, OrdersByPrecedence)
{
    // Each is below the next, as semver.org lists them.
    std::vector<char const*> const ascending { "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11",
        "1.0.0-rc.1", "1.0.0", "1.0.1", "1.1.0", "1.10.0", "2.0.0" };
    // Each adjacent pair is checked both ways, so an ordering that is wrong in only one direction
    // still fails.
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        EXPECT_TRUE(compare_semver(*parse_semver(ascending[i]), *parse_semver(ascending[i + 1])) < 0) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_TRUE(compare_semver(*parse_semver(ascending[i + 1]), *parse_semver(ascending[i])) > 0) << ascending[i + 1] << " > " << ascending[i];
    }
    // Build metadata after + takes no part in precedence, so these two compare equal.
    EXPECT_TRUE(compare_semver(*parse_semver("1.0.0+build.1"), *parse_semver("1.0.0+build.2")) == 0);
}

}
}
