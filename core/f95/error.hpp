#pragma once

// The one error of every forum operation, and the sentence the user reads for it.

#include <cstdint>
#include <string>
#include <utility>

namespace veskaro {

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

    [[nodiscard]] static F95Error network(std::string description) { return { Kind::Network, std::move(description) }; }
    [[nodiscard]] static F95Error challenge() { return { Kind::Challenge, {} }; }
    [[nodiscard]] static F95Error rate_limited() { return { Kind::RateLimited, {} }; }
    [[nodiscard]] static F95Error not_found() { return { Kind::NotFound, {} }; }
    [[nodiscard]] static F95Error unexpected(std::string what) { return { Kind::Unexpected, std::move(what) }; }
    // `Unexpected` for an HTTP status the client has no meaning for: "HTTP 503".
    [[nodiscard]] static F95Error unexpected_status(long status) { return unexpected("HTTP " + std::to_string(status)); }

    bool operator==(F95Error const&) const = default;
};

// The sentence commands and the update check show for the error.
[[nodiscard]] std::string describe_f95_error(F95Error const& error);

}
