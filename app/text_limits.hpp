#pragma once

// The largest texts the commands accept. A note of 100 MB or a title no forum thread can have
// would be stored and then sent to the page on every read of the library, freezing it; such
// arguments are refused with a sentence for the user before any command body runs.

#include "core/f95/feed_entry.hpp"

#include <cstddef>

#include <optional>
#include <string>
#include <string_view>

namespace veskaro {

// The largest notes, in bytes.
inline constexpr std::size_t MAX_NOTES_BYTES = 1024 * 1024;

// The refusal of a text argument that is too long for its key, or none.
[[nodiscard]] std::optional<std::string> text_argument_too_long(std::string_view key, std::string_view text);

// The refusal of a forum entry (a found game) whose texts no forum thread can have, or none.
[[nodiscard]] std::optional<std::string> feed_entry_too_long(FeedEntry const& entry);

}
