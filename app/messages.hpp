#pragma once

// Message texts that commands of every subsystem answer for the page's notice.

#include <string>
#include <string_view>

namespace veskaro {

// What a command answers while the subsystem behind it is not part of this build.
inline constexpr char const* NOT_AVAILABLE_TEXT = "Not available in this build.";

// "library database: {}" around a store failure's text.
[[nodiscard]] std::string db_error_text(std::string_view failure);

// "That game isn't in your library."
[[nodiscard]] std::string not_in_library();

// The system handler's own error text, unchanged.
[[nodiscard]] std::string error_text(std::string_view handler_error);

}
