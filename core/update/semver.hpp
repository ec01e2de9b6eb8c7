#pragma once

// Semantic version numbers (semver.org 2.0.0) as the release feed announces them, and their order.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    // The dot-separated identifiers after "-"; empty for a release. Build metadata after "+" is
    // checked but not kept: it takes no part in the order.
    std::vector<std::string> prerelease;
};

// Reads "MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]" exactly: no leading "v", no white space, no
// leading zeros in numbers. None for anything else.
[[nodiscard]] std::optional<SemVer> parse_semver(std::string_view text);

// Precedence order: numbers first, then a pre-release comes before its release, then the
// pre-release identifiers one by one (numeric below alphanumeric, shorter list first).
[[nodiscard]] std::strong_ordering compare_semver(SemVer const& a, SemVer const& b);

}
