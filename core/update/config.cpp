/*
 * Builds the updater's configuration from the production defaults plus three environment
 * variables, letting only a loopback feed address replace the feed and, with it, the key.
 */
#include "core/update/config.hpp"

#include <core/util/environment.hpp>

#include <algorithm>

namespace veskaro {

UpdaterEnvironment UpdaterEnvironment::from_process()
{
    return {
        .feed_url = environment_value("VESKARO_UPDATE_URL"),
        .public_key = environment_value("VESKARO_UPDATE_KEY"),
        .temp_dir = environment_value("TMPDIR"),
    };
}

bool is_loopback_feed_url(std::string_view url)
{
    std::string_view rest;
    for (std::string_view const prefix : { "http://127.0.0.1:", "http://localhost:" }) {
        if (url.starts_with(prefix)) {
            rest = url.substr(prefix.size());
            break;
        }
    }
    auto const slash = rest.find('/');
    if (slash == std::string_view::npos)
        return false;
    auto const port = rest.substr(0, slash);
    // Examples: "8080" passes, while an empty port, a leading zero as in "0" or "08080", a
    // non-digit, or six digits is refused; five digits at most keep stoul far from overflow.
    if (port.empty() || port.size() > 5 || port.front() == '0' || !std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // Five digits can still exceed the port range, e.g. 99999 is refused here.
    return std::stoul(std::string(port)) <= 65535;
}

UpdaterConfig updater_config_from(UpdaterEnvironment const& environment)
{
    UpdaterConfig config;
    if (environment.feed_url && is_loopback_feed_url(*environment.feed_url)) {
        config.feed_url = *environment.feed_url;
        config.allow_http = true;
        // The key is read only inside this branch, so the production feed is always checked
        // against the built-in key.
        if (environment.public_key)
            config.public_key = *environment.public_key;
    }
    if (environment.temp_dir && std::filesystem::path(*environment.temp_dir).is_absolute())
        config.temp_root = *environment.temp_dir;
    return config;
}

}
