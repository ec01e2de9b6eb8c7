/*
 * Builds the texts that commands hand to the page and the standard error lines for failures the
 * user isn't told about, and reads unsigned decimals strictly.
 */
#include "app/messages.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace veskaro {

std::string db_error_text(std::string_view failure)
{
    return "library database: " + std::string(failure);
}

std::optional<std::uint64_t> read_unsigned_decimal(std::string_view text)
{
    if (text.starts_with('+'))
        text.remove_prefix(1);
    // Checked before from_chars so that a sign, a space or an empty text is refused; "+7" has lost
    // its sign above and reads 7, while "++7" fails here.
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value past 18446744073709551615 makes from_chars report result_out_of_range, giving none.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string not_in_library()
{
    return "That game isn't in your library.";
}

std::string error_text(std::string_view handler_error)
{
    return std::string(handler_error);
}

void report_ignored(std::string_view what, std::optional<std::int64_t> game_id, std::string_view error)
{
    std::string line = "Veskaro: " + std::string(what) + " failed";
    if (game_id)
        line += " for game " + std::to_string(*game_id);
    line += ": " + std::string(error) + "\n";
    // One write, so lines from several threads don't interleave.
    std::fputs(line.c_str(), stderr);
}

}
