#pragma once

// gzip at zlib's fastest level: for a large answer that crosses to the page compressed, where
// the time saved on the way is far more than the time spent compressing.

#include <expected>
#include <string>
#include <string_view>

namespace veskaro::platform {

// The text as one gzip member; the error is zlib's message.
[[nodiscard]] std::expected<std::string, std::string> gzip_fast(std::string_view text);

}
