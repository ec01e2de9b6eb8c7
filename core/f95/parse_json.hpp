#pragma once

// Reading a forum answer as JSON without letting the reader's exceptions out.

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace veskaro {

// The parsed value, or the reader's description of the fault.
[[nodiscard]] std::expected<nlohmann::json, std::string> parse_json(std::string_view text);

}
