#pragma once

// The release feed "latest.json": one JSON object
// {"version", "notes", "pub_date", "platforms": {"<platform>": {"url", "signature"}}}, where
// "signature" is the base64 of the whole text of the installer's minisign signature file.

#include "core/update/error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace veskaro {

struct ReleaseDownload {
    std::string url;
    std::string signature; // base64, as the feed gives it
};

struct Release {
    std::string version; // a valid semantic version
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    // None when the release offers nothing for this system.
    std::optional<ReleaseDownload> download;
};

// The platform key of this build, e.g. "linux-x86_64".
[[nodiscard]] std::string_view release_platform();

// Reads the feed's body. Anything but that object (with a valid version, and text where text
// belongs) is an `Unexpected` failure.
[[nodiscard]] std::expected<Release, UpdateError> parse_release_feed(std::string_view body, std::string_view platform);

}
