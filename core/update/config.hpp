#pragma once

// The self-updater's configuration: the release feed, the program's minisign public key, the
// running version and the limits of its requests. Production values are the defaults; tests and
// end-to-end runs point the feed at a fake one on the loopback interface, with a key of their own.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <veskaro/product.hpp>

namespace veskaro {

// The release feed on the program's release site.
inline constexpr char const* RELEASE_FEED_URL = "https://drovanel.com/veskaro/releases/latest.json";

// The base64 text of the program's whole minisign public-key file.
inline constexpr char const* RELEASE_PUBLIC_KEY
    = "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgN0IzNjZDMTY3NzE3QTg3ClJXU0hlbkZud1dhekIrNHFnUDcveFpmMU9VN050OW1IUi9vM3RleC8xRlNvcWxST1pGeURSdXNxCg==";

struct UpdaterConfig {
    std::string feed_url = RELEASE_FEED_URL;
    // The whole public-key file in base64, or its key line alone.
    std::string public_key = RELEASE_PUBLIC_KEY;
    std::string current_version = product::VERSION;
    std::string user_agent = product::USER_AGENT;
    // For the feed request and for the download, each as a whole.
    std::chrono::milliseconds timeout { 120'000 };
    std::size_t feed_limit = 1024 * 1024;
    // Far above any real installer, which is kept in memory until it is installed.
    std::size_t installer_limit = std::size_t { 1024 } * 1024 * 1024;
    // Plain http is refused unless this is set, which only a loopback feed address does.
    bool allow_http = false;
    // Where the installer's private folder is made.
    std::filesystem::path temp_root = "/tmp";
};

// The environment values that change the configuration; none means the variable is not set.
struct UpdaterEnvironment {
    std::optional<std::string> feed_url;   // VESKARO_UPDATE_URL
    std::optional<std::string> public_key; // VESKARO_UPDATE_KEY
    std::optional<std::string> temp_dir;   // TMPDIR

    [[nodiscard]] static UpdaterEnvironment from_process();
};

// Whether the address is "http://127.0.0.1:<port>/…" or "http://localhost:<port>/…" (port 1 to
// 65535, then a path).
[[nodiscard]] bool is_loopback_feed_url(std::string_view url);

// The production configuration with the environment's changes: a loopback feed address replaces
// the feed (and allows plain http); only together with it, the key replaces the public key. Any
// other feed address is ignored. An absolute TMPDIR replaces "/tmp".
[[nodiscard]] UpdaterConfig updater_config_from(UpdaterEnvironment const& environment);

}
