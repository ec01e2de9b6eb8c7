#pragma once

// Deciding when two version texts (from F95zone or from folder names) name the same version.
// Pure functions: no state, no failure.

#include <optional>
#include <string>
#include <string_view>

namespace veskaro {

// The text trimmed of Unicode white space, fully lower-cased, and without a "v" right before a digit.
[[nodiscard]] std::string normalize_version(std::string_view version);

// Whether the two texts have equal normal forms; the one test behind a game's standing.
[[nodiscard]] bool same_version(std::string_view a, std::string_view b);

// The first run of ASCII digits and full stops, trailing stops cut, when it holds a full stop.
[[nodiscard]] std::optional<std::string> numeric_core(std::string_view version);

// Looser than same_version, for folder names: also true when both numeric cores are equal.
[[nodiscard]] bool versions_equivalent(std::string_view a, std::string_view b);

}
