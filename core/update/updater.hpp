#pragma once

// The self-updater: asks the release feed for a newer version, downloads its installer with
// progress and verifies its minisign signature, and installs a downloaded update by starting the
// verified installer. Every call blocks its thread; the application runs them on its runtime.

#include "core/update/config.hpp"
#include "core/update/error.hpp"
#include "core/update/feed.hpp"
#include "core/update/minisign.hpp"

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace veskaro {

// Called for every chunk of a download: its length and the size the server announced, if any.
using DownloadProgress = std::function<void(std::uint64_t length, std::optional<std::uint64_t> total)>;

class Updater {
public:
    // Fails (kind `Other`) when the configuration's key can't be read. Requests stop early once
    // `stop` becomes true.
    [[nodiscard]] static std::expected<Updater, UpdateError> create(UpdaterConfig config, std::atomic<bool> const* stop = nullptr);

    // The release the feed announces when it is newer than the running version; none otherwise.
    [[nodiscard]] std::expected<std::optional<Release>, UpdateError> check() const;

    // The installer's bytes, once their signature verifies and names the release's version.
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, UpdateError> download(Release const& release, DownloadProgress const& progress) const;

    // Verifies the bytes again, writes them to a private folder, verifies them as written and
    // starts them. Answers the installer's process id; the caller then ends the program.
    [[nodiscard]] std::expected<pid_t, UpdateError> install(Release const& release, std::span<std::uint8_t const> installer) const;

private:
    Updater(UpdaterConfig config, MinisignKey key, std::atomic<bool> const* stop)
        : m_config(std::move(config))
        , m_key(key)
        , m_stop(stop)
    {
    }

    [[nodiscard]] std::expected<void, UpdateError> verify(Release const& release, std::span<std::uint8_t const> installer) const;

    UpdaterConfig m_config;
    MinisignKey m_key;
    std::atomic<bool> const* m_stop;
};

}
