#pragma once

// Checks of the structured command arguments: a forum entry and the picks of a scan.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace veskaro {

// Why the value is not a readable forum entry, or none when it is.
[[nodiscard]] std::optional<std::string> check_feed_entry(nlohmann::ordered_json const& value);

// Why the value is not a list of {"folder": text, "entry": forum entry}, or none when it is.
[[nodiscard]] std::optional<std::string> check_scan_picks(nlohmann::ordered_json const& value);

}
