#pragma once

// Reading a small file whole, such as a settings file or a game's manifest: one that is larger
// than its reader expects, or is not a regular file (a pipe would block), is not read at all.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace veskaro {

// The contents of a regular file of at most `limit` bytes; none when it is missing, is not a
// regular file, is larger, or cannot be read.
[[nodiscard]] std::optional<std::string> read_small_file(std::filesystem::path const& file, std::size_t limit);

}
