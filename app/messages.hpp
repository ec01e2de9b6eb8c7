#pragma once

// Message texts that commands of every subsystem answer for the page's notice.

#include <core/store/database.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace veskaro {

// "library database: {}" around a store failure's text.
[[nodiscard]] std::string db_error_text(std::string_view failure);

// A store result with its failure as the page's text ("library database: …").
template<typename T>
std::expected<T, std::string> with_text(DbResult<T> result)
{
    if (!result)
        return std::unexpected(db_error_text(result.error().message));
    if constexpr (std::is_void_v<T>)
        return {};
    else
        return std::move(*result);
}

// An optional "+" followed by ASCII digits only, within 64 bits unsigned; none for anything else.
[[nodiscard]] std::optional<std::uint64_t> read_unsigned_decimal(std::string_view text);

// "That game isn't in your library."
[[nodiscard]] std::string not_in_library();

// The system handler's own error text, unchanged.
[[nodiscard]] std::string error_text(std::string_view handler_error);

// For a failure that the user is not told about: one line on standard error, "Veskaro: {what}
// failed for game {id}: {error}" (without "for game {id}" when no game is concerned), so that a
// user's report can say what happened. There is no log file.
void report_ignored(std::string_view what, std::optional<std::int64_t> game_id, std::string_view error);

// report_ignored for a store result that failed, with "library database: …" as its error.
template<typename T>
void report_if_failed(DbResult<T> const& result, std::string_view what, std::optional<std::int64_t> game_id)
{
    if (!result)
        report_ignored(what, game_id, db_error_text(result.error().message));
}

}
