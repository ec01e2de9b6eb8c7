/*
 * Parses the release feed's JSON body into a Release, checking each member's type and reporting
 * any mismatch as an Unexpected update error. optional_text and required_text share one rule:
 * absent or null counts as missing, and anything but a string is an error. The download entry is
 * looked up under the platform key that the caller passes, such as the one from release_platform.
 */
#include "core/update/feed.hpp"

#include "core/update/semver.hpp"

#include <core/text/strict_json.hpp>
#include <core/util/try.hpp>

namespace veskaro {

namespace {

using Json = nlohmann::ordered_json;

UpdateError unexpected_feed(std::string message)
{
    return { UpdateError::Kind::Unexpected, std::move(message) };
}

// A member that must be text when present; null counts as absent.
std::expected<std::optional<std::string>, UpdateError> optional_text(Json const& object, char const* key)
{
    auto const member = object.find(key);
    if (member == object.end() || member->is_null())
        return std::nullopt;
    if (!member->is_string())
        return std::unexpected(unexpected_feed(std::string("the feed's \"") + key + "\" is not text"));
    return member->get<std::string>();
}

std::expected<std::string, UpdateError> required_text(Json const& object, char const* key)
{
    auto value = TRY(optional_text(object, key));
    if (!value)
        return std::unexpected(unexpected_feed(std::string("the feed has no \"") + key + "\""));
    return std::move(*value);
}

}

// Chosen at compile time from the architecture the build targets.
std::string_view release_platform()
{
#if defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#elif defined(__i386__)
    return "linux-i686";
#else
    return "linux-unknown";
#endif
}

std::expected<Release, UpdateError> parse_release_feed(std::string_view body, std::string_view platform)
{
    auto const parsed = parse_strict_json(body);
    if (!parsed)
        return std::unexpected(unexpected_feed("the feed is not JSON: " + describe_json_fault(parsed.error())));
    auto const feed = to_ordered_json(*parsed);
    if (!feed.is_object())
        return std::unexpected(unexpected_feed("the feed is not a JSON object"));

    Release release;
    release.version = TRY(required_text(feed, "version"));
    // A version text that parse_semver rejects fails the whole feed, not just the download.
    if (!parse_semver(release.version))
        return std::unexpected(unexpected_feed("the feed's version \"" + release.version + "\" is not a version number"));
    release.notes = TRY(optional_text(feed, "notes"));
    release.pub_date = TRY(optional_text(feed, "pub_date"));

    auto const platforms = feed.find("platforms");
    // A missing or null platforms member is not an error, and neither is a missing entry for this
    // platform below: the release is returned with its download left empty.
    if (platforms == feed.end() || platforms->is_null())
        return release;
    if (!platforms->is_object())
        return std::unexpected(unexpected_feed("the feed's \"platforms\" is not an object"));
    auto const entry = platforms->find(std::string(platform));
    if (entry == platforms->end())
        return release;
    // An entry that exists but is not an object is an error, unlike a missing one; once it is an
    // object, both its url and signature must be text.
    if (!entry->is_object())
        return std::unexpected(unexpected_feed("the feed's download for " + std::string(platform) + " is not an object"));
    auto url = TRY(required_text(*entry, "url"));
    auto signature = TRY(required_text(*entry, "signature"));
    release.download = ReleaseDownload { std::move(url), std::move(signature) };
    return release;
}

}
