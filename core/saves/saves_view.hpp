#pragma once

// The page's view of one game's saves: where they live, every save slot with a label for the
// user, newest first, and the game's backups. Read anew on every call; the only thing written is
// a Ren'Py save's thumbnail, once.

#include "core/saves/backup.hpp"
#include "core/saves/save_location.hpp"
#include "core/saves/vault_error.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro {

struct SaveSlot {
    std::filesystem::path path;
    std::string file;
    std::string slot;
    std::int64_t saved_at = 0;
    std::uint64_t bytes = 0;
    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<std::filesystem::path> thumb;
    std::uint64_t location = 0;
};

// The slot's caption: "Auto 3", "Quick 1", "Page 1, slot 2", "Slot 5", else the file name.
[[nodiscard]] std::string slot_label(std::string_view file_name);

// Every save slot of the game's locations, newest first. A file name met again (in a later
// location, or in another sub-folder) keeps only its newest copy, the earlier one on a tie.
// Ren'Py slots carry their save's name, version and thumbnail below `thumbs`.
[[nodiscard]] std::vector<SaveSlot> list_save_slots(SaveContext const& context, std::filesystem::path const& thumbs,
    std::int64_t game_id);

// The whole view as the page reads it; none for `context` when the game is not located. Fails
// only when a backup's place cannot be written as text.
[[nodiscard]] std::expected<nlohmann::ordered_json, VaultError> saves_view(std::optional<SaveContext> const& context,
    std::filesystem::path const& thumbs, std::int64_t game_id, std::vector<Backup> const& backups);

}
