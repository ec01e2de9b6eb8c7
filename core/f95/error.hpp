#pragma once

// The one error of every forum operation, and the sentence the user reads for it.

#include <cstdint>
#include <string>
#include <utility>

namespace veskaro {

// What an answer that can't be read tells the user: the reader's own words (a line and column, the
// last characters read) say nothing they can act on.
inline constexpr char const* UNREADABLE_ANSWER_TEXT = "the answer was cut off or wasn't F95zone's; try again later";

struct F95Error {
    enum class Kind : std::uint8_t {
        Network,     // carries the HTTP client's one-line description
        Challenge,   // the forum answered with its browser-check page
        RateLimited, // HTTP 429
        NotFound,    // HTTP 404
        Unexpected,  // carries a short description of the answer
    };

    Kind kind = Kind::Network;
    std::string detail; // empty for the kinds that carry nothing
    // Why an answer could not be read, in the reader's words: for the log, never shown.
    std::string cause;

    [[nodiscard]] static F95Error network(std::string description) { return { Kind::Network, std::move(description), {} }; }
    [[nodiscard]] static F95Error challenge() { return { Kind::Challenge, {}, {} }; }
    [[nodiscard]] static F95Error rate_limited() { return { Kind::RateLimited, {}, {} }; }
    [[nodiscard]] static F95Error not_found() { return { Kind::NotFound, {}, {} }; }
    [[nodiscard]] static F95Error unexpected(std::string what) { return { Kind::Unexpected, std::move(what), {} }; }
    // `Unexpected` for an answer that is cut off, garbled or some other page than the forum's data.
    [[nodiscard]] static F95Error unreadable(std::string cause) { return { Kind::Unexpected, UNREADABLE_ANSWER_TEXT, std::move(cause) }; }
    // `Unexpected` for an HTTP status the client has no meaning for: "HTTP 400"; a server error
    // says that the forum is down or busy.
    [[nodiscard]] static F95Error unexpected_status(long status);

    bool operator==(F95Error const&) const = default;
};

// The sentence commands and the update check show for the error.
[[nodiscard]] std::string describe_f95_error(F95Error const& error);

// Writes an unreadable answer's cause to standard error, so that a user's report can say what the
// forum sent; nothing for any other error.
void log_unreadable_answer(F95Error const& error);

}
