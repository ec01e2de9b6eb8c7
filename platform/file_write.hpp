#pragma once

// Small files the program reads back on a later start (the window state, the start-at-login
// entry): written whole or not at all, and read without ever throwing.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace veskaro::platform {

// The temporary name a file is written under before it is renamed into place.
std::filesystem::path unfinished_write_path(std::filesystem::path const& file);

// Writes `text` to the temporary name, flushes it to the disk, renames it over `file` and then
// flushes the folder, so that after a crash or a power cut the file holds either the old or the
// new text. Creates the folder when missing.
std::expected<void, std::string> write_file_durably(std::filesystem::path const& file, std::string_view text);

// Removes the temporary file of a write that an earlier run did not finish (it was killed).
void remove_unfinished_write(std::filesystem::path const& file);

}
