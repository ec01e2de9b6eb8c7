#pragma once

// The names under which a found game is looked up on the forum, cleaned of versions, brackets,
// and trailing release or platform words; and the key that compares a forum title with them.

#include "core/local/detect.hpp"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace re2 {
class RE2;
}

namespace veskaro {

// Launch-file stems (lower case) that say nothing about the game.
inline constexpr std::array<std::string_view, 10> GENERIC_EXE_STEMS {
    "game", "nw", "launcher", "start", "play", "main", "run", "rpg_rt", "index", "app",
};

// One whole word that is a version, episode or part marker, a bare number, or a release or
// platform label.
inline constexpr std::string_view NOISE_WORD_REGEX =
    R"((?i)^(v\d*|ver|version|ep\d*|episode\d*|ch\d*|chapter\d*|part\d*|season\d*|s\d+|book\d*|act\d*|\d+|final|public|patreon|beta|alpha|demo|pc|win|windows|win32|win64|x64|x86|64bit|32bit|market|steam|compressed|mod|modded|android|mac|linux|dist|release|full|uncensored|patched|eng|english)$)";

// A square-bracket or a round-bracket group, without nesting.
inline constexpr std::string_view BRACKET_REGEX = R"(\[[^\]]*\]|\([^)]*\))";

// The two patterns above, compiled once on first use and shared by all threads.
[[nodiscard]] re2::RE2 const& noise_word_regex();
[[nodiscard]] re2::RE2 const& bracket_regex();

// The cleaned names of the game's folder, the inspected folder and the launch file's stem, in
// that order, keeping the first spelling of each name key.
[[nodiscard]] std::vector<std::string> search_names_for(std::pair<std::filesystem::path, LocalGame> const& found);

// One candidate name cleaned (version cut, brackets blanked, words split, trailing noise words
// dropped, joined by blanks). May be empty.
[[nodiscard]] std::string clean_search_name(std::string_view name);

// The name key of a forum title with its bracket groups blanked out.
[[nodiscard]] std::string title_key(std::string_view title);

}
