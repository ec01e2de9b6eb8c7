#pragma once

// Where and how the forum client talks to F95zone. Production values are the defaults; tests and
// the end-to-end runs point `base` at a fake forum on the loopback interface.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <veskaro/product.hpp>

namespace veskaro {

// The hosts of the thread covers: the small previews that search entries list, and the full-size
// images they stand for.
struct ImageHosts {
    std::string preview = "preview.f95zone.to";
    std::string attachments = "attachments.f95zone.to";
};

struct F95Config {
    // "https://" and the forum's web host, no trailing slash; paths are appended to it.
    std::string base = "https://f95zone.to";
    ImageHosts image_hosts;
    // Pause between the end of one forum request and the start of the next.
    std::chrono::milliseconds request_gap { 500 };
    // Whole-request time-out: connecting, sending and receiving the whole body.
    std::chrono::milliseconds timeout { 30'000 };
    std::string user_agent = product::USER_AGENT;
    // Largest body kept in memory; a larger answer is refused.
    std::size_t body_limit = 32 * 1024 * 1024;
    // Largest cover image kept; a larger one is no usable cover.
    std::size_t cover_limit = 16 * 1024 * 1024;
    // Plain http is refused unless this is set, which only a loopback forum address does.
    bool allow_http = false;
};

// The value of VESKARO_FORUM_URL when it is exactly "http://127.0.0.1:<port>" or
// "http://localhost:<port>" (port 1 to 65535); none for any other value.
[[nodiscard]] std::optional<std::string> loopback_forum_url(std::string_view value);

// The time-out VESKARO_FORUM_TIMEOUT_MS names when it is a whole number of milliseconds from 1 to
// 30000; none for any other value.
[[nodiscard]] std::optional<std::chrono::milliseconds> forum_timeout_from(std::string_view value);

// The production configuration, with `base` replaced by VESKARO_FORUM_URL when that names a
// loopback forum (plain http is then allowed); any other value of the variable is ignored. Only
// with such a forum, VESKARO_FORUM_TIMEOUT_MS shortens the time-out, so that tests of a stalling
// forum run in seconds.
[[nodiscard]] F95Config f95_config_from_environment();

}
