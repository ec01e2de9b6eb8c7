#pragma once

// Where a save location lies: a folder inside the game's folder, an absolute folder, or a
// registry key.

#include <filesystem>
#include <string>
#include <variant>

namespace veskaro {

namespace place {

// A folder relative to the game's folder; empty means the game's folder itself.
struct InGame {
    std::filesystem::path relative;
    bool operator==(InGame const&) const = default;
};

// An absolute folder.
struct System {
    std::filesystem::path path;
    bool operator==(System const&) const = default;
};

// A registry key, "HKCU\Software\{company}\{product}".
struct Registry {
    std::string key;
    bool operator==(Registry const&) const = default;
};

}

using Place = std::variant<place::InGame, place::System, place::Registry>;

}
