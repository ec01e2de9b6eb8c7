/*
 * Reads the environment variables that point the forum client at a loopback test forum.
 * `whole_number` accepts only plain digits with no leading zero, up to five of them, within
 * 1..max. So "8080" gives 8080, but "080", "0", "65536" and "80a" give none.
 */
#include "core/f95/config.hpp"

#include <cstdlib>

namespace veskaro {

namespace {

// Digits alone, without a leading zero, naming a number from 1 to `max` (at most five digits).
std::optional<unsigned> whole_number(std::string_view digits, unsigned max)
{
    if (digits.empty() || digits.size() > 5 || digits.front() == '0')
        return std::nullopt;
    unsigned number = 0;
    for (char const c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (number > max)
        return std::nullopt;
    return number;
}

}

// The port is whatever follows the prefix. A path or trailing slash fails the digit check, and
// when no prefix matches the port stays empty and is rejected.
std::optional<std::string> loopback_forum_url(std::string_view value)
{
    std::string_view port;
    for (std::string_view const prefix : { "http://127.0.0.1:", "http://localhost:" }) {
        if (value.starts_with(prefix)) {
            port = value.substr(prefix.size());
            break;
        }
    }
    if (!whole_number(port, 65535))
        return std::nullopt;
    return std::string(value);
}

std::optional<std::chrono::milliseconds> forum_timeout_from(std::string_view value)
{
    auto number = whole_number(value, 30'000);
    if (!number)
        return std::nullopt;
    return std::chrono::milliseconds(*number);
}

// Without an accepted loopback URL, the production defaults come back untouched and the timeout
// variable is never read.
F95Config f95_config_from_environment()
{
    F95Config config;
    char const* value = std::getenv("VESKARO_FORUM_URL");
    auto url = value != nullptr ? loopback_forum_url(value) : std::nullopt;
    if (!url)
        return config;
    config.base = std::move(*url);
    config.allow_http = true;
    if (char const* timeout = std::getenv("VESKARO_FORUM_TIMEOUT_MS")) {
        if (auto shorter = forum_timeout_from(timeout))
            config.timeout = *shorter;
    }
    return config;
}

}
