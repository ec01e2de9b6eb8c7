#pragma once

// The version that a folder name announces, such as "Game v0_12_1b" or "Game [v0.9.1]".

#include <optional>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace veskaro {

// Start or a separator, an optional "v", two to five runs of digits joined by "." or "_", an
// optional letter, then end or a separator. Group 1 is the version. Compiled once, shared.
[[nodiscard]] re2::RE2 const& version_in_name_regex();

// The leftmost version in the name with every "_" turned into ".", or none. The name must be
// valid UTF-8.
[[nodiscard]] std::optional<std::string> version_in_name(std::string_view name);

}
