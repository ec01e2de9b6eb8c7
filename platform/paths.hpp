#pragma once

// Per-user folders as the XDG base-directory rules place them.

#include <filesystem>
#include <string_view>

#include <veskaro/product.hpp>

namespace veskaro::platform {

inline constexpr std::string_view app_identifier = product::IDENTIFIER;

// The home folder: $HOME, else the password database's entry.
std::filesystem::path home_folder();

// $XDG_DATA_HOME, else ~/.local/share. A relative or empty value is ignored, as the rules say.
std::filesystem::path data_home();

// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path config_home();

// The per-user application folder: data_home() joined with the identifier.
std::filesystem::path app_folder();

// Where the single-instance lock and socket live: $XDG_RUNTIME_DIR, else the application folder.
std::filesystem::path runtime_folder();

// The running program's own path (/proc/self/exe).
std::filesystem::path own_executable();

}
