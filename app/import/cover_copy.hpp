#pragma once

// Copying a picture into the covers folder under the name the cover cache uses, "{id}.{ext}",
// with the extension of what the picture really is: F95Checker names its pictures after formats
// loosely (".jpeg", ".img"), so names are never trusted.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veskaro {

// The largest prefix `picture_extension` looks at.
inline constexpr std::size_t PICTURE_SIGNATURE_SIZE = 12;

// "gif", "png", "jpg", "webp" or "avif" from a file's first bytes; none for anything else.
[[nodiscard]] std::optional<std::string_view> picture_extension(std::string_view first_bytes);

// Copies the picture to "{id}.{ext}" in `covers_dir`, replacing a file of that name, through a
// temporary file in the same folder so that no reader sees half a picture. Answers the written
// file's path; none when the file is no known picture or cannot be read or written.
[[nodiscard]] std::optional<std::filesystem::path> copy_cover(std::filesystem::path const& picture,
    std::filesystem::path const& covers_dir, std::int64_t id);

}
