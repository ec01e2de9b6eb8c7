/*
 * Runs the update flow. create checks the configured key and the running version before any
 * Updater exists; check fetches the release feed and answers a release only when it is newer;
 * download fetches the installer into memory and verifies it; install verifies again and hands the
 * bytes to start_installer together with a callback that verifies what was written. The private
 * verify is the one place where the signature is checked, and fetch and signature failures are
 * mapped to UpdateError kinds on each path.
 */
#include "core/update/updater.hpp"

#include "core/update/fetch.hpp"
#include "core/update/install.hpp"
#include "core/update/semver.hpp"

#include <core/util/try.hpp>

namespace veskaro {

namespace {

// Keeps the fetch's description as the message, with the kind Network.
UpdateError network_failure(FetchFailure const& failure)
{
    return { UpdateError::Kind::Network, failure.description };
}

}

std::expected<Updater, UpdateError> Updater::create(UpdaterConfig config, std::atomic<bool> const* stop)
{
    auto key = parse_minisign_key(config.public_key);
    if (!key)
        return std::unexpected(UpdateError { UpdateError::Kind::Other, "the update key can't be used: " + key.error() });
    // Checked here so that check can dereference the parsed running version without testing it
    // again.
    if (!parse_semver(config.current_version))
        return std::unexpected(UpdateError { UpdateError::Kind::Other, "the running version \"" + config.current_version + "\" is not a version number" });
    return Updater(std::move(config), *key, stop);
}

std::expected<std::optional<Release>, UpdateError> Updater::check() const
{
    FetchRequest request {
        .url = m_config.feed_url,
        .user_agent = m_config.user_agent,
        .timeout = m_config.timeout,
        .body_limit = m_config.feed_limit,
        .allow_http = m_config.allow_http,
        .stop = m_stop,
    };
    std::string body;
    // Each chunk is appended as it arrives; the announced total is not needed for the feed.
    auto fetched = fetch(request, [&body](std::span<std::uint8_t const> chunk, std::optional<std::uint64_t>) {
        body.append(reinterpret_cast<char const*>(chunk.data()), chunk.size());
    });
    if (!fetched) {
        // The site answered, but not with a feed: that is the feed's fault, not the connection's.
        if (fetched.error().kind != FetchFailure::Kind::Transport)
            return std::unexpected(UpdateError { UpdateError::Kind::Unexpected, fetched.error().description });
        return std::unexpected(network_failure(fetched.error()));
    }

    auto release = TRY(parse_release_feed(body, release_platform()));
    // Equal or older gives no release: a feed at 1.2.0 while 1.2.0 runs, or 1.3.0-rc.1 while 1.3.0
    // runs.
    if (compare_semver(*parse_semver(release.version), *parse_semver(m_config.current_version)) <= 0)
        return std::nullopt;
    // Only reached for a newer version, so a missing download for this platform is an error rather
    // than "no update".
    if (!release.download)
        return std::unexpected(UpdateError { UpdateError::Kind::Other, "version " + release.version + " has no download for " + std::string(release_platform()) });
    // Plain http is only ever for a test feed on this computer, and then only to this computer.
    if (release.download->url.starts_with("http://") && !is_loopback_feed_url(release.download->url))
        return std::unexpected(UpdateError { UpdateError::Kind::Other, "the download address is not secure" });
    return release;
}

std::expected<std::vector<std::uint8_t>, UpdateError> Updater::download(Release const& release, DownloadProgress const& progress) const
{
    if (!release.download)
        return std::unexpected(UpdateError { UpdateError::Kind::Other, "version " + release.version + " has no download" });
    FetchRequest request {
        .url = release.download->url,
        .user_agent = m_config.user_agent,
        .timeout = m_config.timeout,
        .body_limit = m_config.installer_limit,
        .allow_http = m_config.allow_http,
        .stop = m_stop,
    };
    std::vector<std::uint8_t> installer;
    // progress receives each chunk's own length, not a running sum, with the server's total passed
    // through unchanged.
    auto fetched = fetch(request, [&](std::span<std::uint8_t const> chunk, std::optional<std::uint64_t> total) {
        installer.insert(installer.end(), chunk.begin(), chunk.end());
        if (progress)
            progress(chunk.size(), total);
    });
    // Unlike check, every failure other than TooLarge, including one where the server answered, is
    // reported as Network here.
    if (!fetched && fetched.error().kind == FetchFailure::Kind::TooLarge)
        return std::unexpected(UpdateError { UpdateError::Kind::Other, "the download is larger than any installer" });
    if (!fetched)
        return std::unexpected(network_failure(fetched.error()));
    // Bytes leave download only after their signature and version check pass.
    TRY_VOID(verify(release, installer));
    return installer;
}

std::expected<pid_t, UpdateError> Updater::install(Release const& release, std::span<std::uint8_t const> installer) const
{
    // install accepts any bytes, not only what download answered, so they are checked again before
    // anything is written.
    TRY_VOID(verify(release, installer));
    // The version has been checked as a semantic version, whose characters are all safe in a
    // file name.
    return start_installer(m_config.temp_root, "veskaro-" + release.version + "-installer", installer,
        [this, &release](std::span<std::uint8_t const> written) { return verify(release, written); });
}

std::expected<void, UpdateError> Updater::verify(Release const& release, std::span<std::uint8_t const> installer) const
{
    // A release without a download is reported the same way as a signature that is not base64.
    auto const signature = release.download ? decode_base64(release.download->signature) : std::nullopt;
    if (!signature)
        return std::unexpected(UpdateError { UpdateError::Kind::Signature, "the signature is not valid base64" });
    auto verified = verify_minisign(m_key, installer, *signature, release.version);
    if (!verified) {
        // WrongVersion means the key did sign these bytes, but for another version, so it is
        // reported as Other rather than Signature.
        auto const kind = verified.error().kind == SignatureFault::Kind::WrongVersion ? UpdateError::Kind::Other : UpdateError::Kind::Signature;
        return std::unexpected(UpdateError { kind, std::move(verified.error().message) });
    }
    return {};
}

}
