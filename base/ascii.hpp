#pragma once

// ASCII letter case, for names the system treats so (HTTP header names, file extensions, SQLite's
// NOCASE): A to Z and a to z only, whatever the process locale. Text that may hold other letters
// goes through the Unicode helpers instead.

#include <algorithm>
#include <string>
#include <string_view>

namespace veskaro {

[[nodiscard]] constexpr char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text with A to Z made a to z; every other byte is kept.
[[nodiscard]] inline std::string ascii_lowercase(std::string text)
{
    std::ranges::transform(text, text.begin(), ascii_lower);
    return text;
}

[[nodiscard]] inline std::string ascii_lowercase(std::string_view text)
{
    return ascii_lowercase(std::string(text));
}

[[nodiscard]] inline std::string ascii_lowercase(char const* text)
{
    return ascii_lowercase(std::string(text));
}

// Whether two texts are equal once A to Z are folded to a to z.
[[nodiscard]] constexpr bool ascii_iequals(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}
