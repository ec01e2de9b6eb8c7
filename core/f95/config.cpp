#include "core/f95/config.hpp"

#include <cstdlib>

namespace veskaro {

std::optional<std::string> loopback_forum_url(std::string_view value)
{
    std::string_view port;
    for (std::string_view const prefix : { "http://127.0.0.1:", "http://localhost:" }) {
        if (value.starts_with(prefix)) {
            port = value.substr(prefix.size());
            break;
        }
    }
    if (port.empty() || port.size() > 5 || port.front() == '0')
        return std::nullopt;
    unsigned number = 0;
    for (char const c : port) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (number > 65535)
        return std::nullopt;
    return std::string(value);
}

F95Config f95_config_from_environment()
{
    F95Config config;
    if (char const* value = std::getenv("VESKARO_FORUM_URL")) {
        if (auto url = loopback_forum_url(value)) {
            config.base = std::move(*url);
            config.allow_http = true;
        }
    }
    return config;
}

}
