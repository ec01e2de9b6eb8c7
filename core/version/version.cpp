/*
 * Normalizes version texts and compares them loosely. normalize_version trims, lower-cases and
 * drops a "v" before a digit, taking a cheap path for pure ASCII; same_version compares the normal
 * forms, and versions_equivalent also accepts equal numeric cores.
 */
#include "core/version/version.hpp"

#include <base/ascii.hpp>

#include "core/text/unicode.hpp"

#include <algorithm>

namespace veskaro {

namespace {

bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The ASCII characters with Unicode's White_Space property.
bool is_ascii_white_space(char c)
{
    // Tab through carriage return: tab, line feed, vertical tab, form feed and carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Trimming and lower-casing pure ASCII gives what ICU would, without its cost: cards compare
// versions for every game of the library on every read.
std::string normalize_ascii(std::string_view version)
{
    while (!version.empty() && is_ascii_white_space(version.front()))
        version.remove_prefix(1);
    while (!version.empty() && is_ascii_white_space(version.back()))
        version.remove_suffix(1);
    return ascii_lowercase(version);
}

}

std::string normalize_version(std::string_view version)
{
    // Any byte at or above 0x80 sends the whole text through the Unicode path.
    bool const ascii = std::all_of(version.begin(), version.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    auto out = ascii ? normalize_ascii(version) : text::to_lower(text::trim_white_space(version));
    // Only one "v" is dropped: "v1.2" becomes "1.2", while "v" alone or "version 2" stay as they
    // are.
    if (out.size() >= 2 && out[0] == 'v' && is_ascii_digit(out[1]))
        out.erase(0, 1);
    return out;
}

bool same_version(std::string_view a, std::string_view b)
{
    return a == b || normalize_version(a) == normalize_version(b);
}

std::optional<std::string> numeric_core(std::string_view version)
{
    auto const start = std::find_if(version.begin(), version.end(), is_ascii_digit);
    if (start == version.end())
        return std::nullopt;
    // Example: "Ch. 0.5.1b" starts at "0" and stops at "b", giving "0.5.1"; "v2.0." loses its
    // trailing stop and gives "2.0".
    auto end = std::find_if(start, version.end(), [](char c) { return !is_ascii_digit(c) && c != '.'; });
    while (end != start && *(end - 1) == '.')
        --end;
    std::string_view const core(start, end);
    // A lone number like "Build 12" has no stop and gives none.
    if (core.find('.') == std::string_view::npos)
        return std::nullopt;
    return std::string(core);
}

bool versions_equivalent(std::string_view a, std::string_view b)
{
    if (same_version(a, b))
        return true;
    auto const core_a = numeric_core(a);
    // When both cores are none, core_a is false, so two texts without cores are never equivalent
    // here.
    return core_a && core_a == numeric_core(b);
}

}
