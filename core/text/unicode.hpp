#pragma once

// Text helpers shared by every module: one lossy UTF-8 decoder for bytes from the disk or the
// network, and Unicode case mapping and classes through ICU's root locale (never the process locale).

#include <filesystem>
#include <string>
#include <string_view>

namespace veskaro::text {

// Bytes as valid UTF-8: each ill-formed sequence becomes U+FFFD.
[[nodiscard]] std::string lossy_utf8(std::string_view bytes);

// One step of that decoder over the start of non-empty bytes: the length of the first code
// point's sequence, or, when `valid` is false, of the ill-formed part that becomes one U+FFFD.
// Writers that scan text anyway (JSON escaping) decode with it in the same pass.
struct Utf8Step {
    std::size_t length;
    bool valid;
};
[[nodiscard]] Utf8Step next_utf8(std::string_view bytes);

// Whether lossy_utf8 would give the bytes back unchanged.
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// A path as text, lossily decoded; used wherever a path reaches JSON, the database or a message.
[[nodiscard]] std::string path_to_text(std::filesystem::path const& path);

// Full Unicode lower-casing in the root locale. The input is decoded lossily first.
[[nodiscard]] std::string to_lower(std::string_view utf8);

// The text without leading and trailing characters of the Unicode White_Space property.
[[nodiscard]] std::string trim_white_space(std::string_view utf8);

// Whether one code point has the White_Space property.
[[nodiscard]] bool is_white_space(char32_t code_point);

}
