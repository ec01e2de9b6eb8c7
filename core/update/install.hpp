#pragma once

// Hands a verified installer to the system: written into a new private folder, checked again as
// written, made executable for its owner only and started directly (no shell, no desktop opener,
// no arguments) in a session of its own, so it outlives the program that started it.

#include "core/update/error.hpp"

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace veskaro {

using InstallerCheck = std::function<std::expected<void, UpdateError>(std::span<std::uint8_t const> written)>;

// Makes "<temp_root>/veskaro-update-XXXXXX" (mode 0700), writes the bytes to `file_name` in it,
// reads them back through `check` and starts the file. Answers the installer's process id.
[[nodiscard]] std::expected<pid_t, UpdateError> start_installer(
    std::filesystem::path const& temp_root, std::string const& file_name, std::span<std::uint8_t const> installer, InstallerCheck const& check);

}
