/*
 * Parses semantic version texts and orders them. parse_semver cuts off and checks the build part
 * after the first "+", then takes the pre-release identifiers after the first "-", then requires
 * exactly three dot-separated numbers; split_dots, is_identifier and parse_number do all the
 * checking. compare_semver orders by the three numbers, then puts a release above its
 * pre-releases, then compares the pre-release identifiers pair by pair through compare_identifier.
 */
#include "core/update/semver.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace veskaro {

namespace {

bool is_digits(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// ASCII letters, digits and hyphens, at least one of them, so the empty part that "1.0.0-a..b" or
// a trailing dot produces is rejected.
bool is_identifier(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// A numeric part: digits without a leading zero (a lone "0" is fine), within 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view text)
{
    if (!is_digits(text) || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    // from_chars reports out of range above 2^64-1, so "18446744073709551616" gives none.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Always returns at least one part, and every dot starts a new part even when it is empty: "1..2"
// gives "1", "", "2", and "" gives one empty part.
std::vector<std::string_view> split_dots(std::string_view text)
{
    std::vector<std::string_view> parts;
    while (true) {
        auto const dot = text.find('.');
        parts.push_back(text.substr(0, dot));
        if (dot == std::string_view::npos)
            return parts;
        text.remove_prefix(dot + 1);
    }
}

std::strong_ordering compare_identifier(std::string const& a, std::string const& b)
{
    bool const a_numeric = is_digits(a);
    bool const b_numeric = is_digits(b);
    // Example: "2" against "10" is decided by length, 1 < 2, so "2" is less.
    if (a_numeric && b_numeric) {
        // Both are free of leading zeros, so the longer one is the larger number.
        if (auto by_length = a.size() <=> b.size(); by_length != 0)
            return by_length;
        return a <=> b;
    }
    // Numeric identifiers rank below alphanumeric ones; two alphanumeric ones compare byte by
    // byte, so "Beta" sorts before "alpha".
    if (a_numeric != b_numeric)
        return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    return a <=> b;
}

}

std::optional<SemVer> parse_semver(std::string_view text)
{
    // The build part is cut first because it may itself hold "-": "1.0.0+build-5" has no
    // pre-release.
    if (auto const plus = text.find('+'); plus != std::string_view::npos) {
        for (auto const part : split_dots(text.substr(plus + 1))) {
            if (!is_identifier(part))
                return std::nullopt;
        }
        text = text.substr(0, plus);
    }

    SemVer version;
    // The core numbers hold no "-", so the first one starts the pre-release, and later hyphens
    // stay inside identifiers: "1.0.0-rc-1" gives the one identifier "rc-1".
    if (auto const dash = text.find('-'); dash != std::string_view::npos) {
        for (auto const part : split_dots(text.substr(dash + 1))) {
            // A numeric identifier with a leading zero such as "01" fails, while "0a" passes as
            // alphanumeric.
            if (!is_identifier(part) || (is_digits(part) && !parse_number(part)))
                return std::nullopt;
            version.prerelease.emplace_back(part);
        }
        text = text.substr(0, dash);
    }

    auto const core = split_dots(text);
    if (core.size() != 3)
        return std::nullopt;
    auto const major = parse_number(core[0]);
    auto const minor = parse_number(core[1]);
    auto const patch = parse_number(core[2]);
    if (!major || !minor || !patch)
        return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

std::strong_ordering compare_semver(SemVer const& a, SemVer const& b)
{
    if (auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); order != 0)
        return order;
    // A release ranks above its own pre-releases.
    if (a.prerelease.empty() != b.prerelease.empty())
        return a.prerelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    // Example: "alpha.1" against "alpha.beta" ties on "alpha", then the numeric "1" ranks below
    // "beta".
    for (std::size_t i = 0; i < std::min(a.prerelease.size(), b.prerelease.size()); ++i) {
        if (auto order = compare_identifier(a.prerelease[i], b.prerelease[i]); order != 0)
            return order;
    }
    // All shared identifiers equal: the shorter list is less, so "alpha" < "alpha.1".
    return a.prerelease.size() <=> b.prerelease.size();
}

}
