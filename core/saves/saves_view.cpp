/*
 * Builds the page's JSON view of one game's saves. For each location it resolves a folder, lists
 * that folder's save files and stats each one into a SaveSlot with a caption. Copies of one file
 * name are merged so only the newest remains, Ren'Py slots get their details, and the list is
 * sorted newest first. saves_view then adds the locations and the serialised backups. It fails
 * only when a backup cannot be serialised.
 */
#include "core/saves/saves_view.hpp"

#include "core/saves/backup_json.hpp"
#include "core/saves/renpy_save.hpp"
#include "core/saves/save_files.hpp"
#include "core/saves/saves_util.hpp"
#include "core/text/unicode.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <sys/stat.h>
#include <unordered_map>

namespace veskaro {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

RE2 const& renpy_slot_regex()
{
    // Ren'Py names: "auto-3-…" or "quick-1-…" fill the word and number groups, and "1-2-…" fills
    // page and slot. The trailing "-" is required, so "auto-3.save" falls through to the next
    // pattern or to the file name itself.
    static RE2 const regex(R"(^(?:(auto|quick)-(\d+)|(\d+)-(\d+))-)");
    return regex;
}

RE2 const& slot_number_regex()
{
    // Case-insensitive, and leading zeros are dropped. "Save007.dat" gives "Slot 7". "file000.x"
    // gives "Slot 0", because 0* gives back one zero so that \d+ can match.
    static RE2 const regex(R"((?i)^(?:file|save)0*(\d+)\.)");
    return regex;
}

// Whole seconds since 1970, rounded down; 0 before 1970.
std::int64_t seconds_since_epoch(struct timespec const& time)
{
    return time.tv_sec < 0 ? 0 : static_cast<std::int64_t>(time.tv_sec);
}

// stat follows links. A file that vanished between listing and stat is dropped rather than shown
// with empty data. `location` is the index into context.locations, which the page uses to pair a
// slot with its location.
std::optional<SaveSlot> slot_of(fs::path const& file, std::uint64_t location)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return std::nullopt;
    // Converted first so that a file name that is not UTF-8 still makes valid JSON text. The
    // caption is derived from this converted name.
    auto name = text::lossy_utf8(file.filename().native());
    auto label = slot_label(name);
    return SaveSlot {
        .path = file,
        .file = std::move(name),
        .slot = std::move(label),
        .saved_at = seconds_since_epoch(info.st_mtim),
        .bytes = static_cast<std::uint64_t>(info.st_size),
        .location = location,
    };
}

Json optional_text(std::optional<std::string> const& value)
{
    // An absent value becomes null rather than a missing key, so every slot object has the same
    // keys.
    return value ? Json(*value) : Json(nullptr);
}

Json slot_to_json(SaveSlot const& slot)
{
    Json json = Json::object();
    json["file"] = slot.file;
    json["slot"] = slot.slot;
    json["savedAt"] = slot.saved_at;
    json["bytes"] = slot.bytes;
    json["name"] = optional_text(slot.name);
    json["version"] = optional_text(slot.version);
    json["thumb"] = slot.thumb ? Json(text::path_to_text(*slot.thumb)) : Json(nullptr);
    json["location"] = slot.location;
    return json;
}

Json location_to_json(SaveLocation const& location, fs::path const& game_dir)
{
    Json json = Json::object();
    json["label"] = location.label;
    auto const folder = place_folder(location.place, game_dir);
    json["path"] = folder ? Json(text::path_to_text(*folder)) : Json(nullptr);
    // False both when the place resolves to no folder and when the folder is missing or cannot be
    // checked.
    json["exists"] = folder && saves::is_folder(*folder);
    return json;
}

}

std::string slot_label(std::string_view file_name)
{
    re2::StringPiece const input(file_name.data(), file_name.size());
    std::string word, number, page, slot;
    // Only one alternative of the regex matches; the groups of the other stay empty. An empty
    // `word` therefore means the page-slot form matched.
    if (RE2::PartialMatch(input, renpy_slot_regex(), &word, &number, &page, &slot)) {
        if (!word.empty())
            return (word == "auto" ? "Auto " : "Quick ") + number;
        return "Page " + page + ", slot " + slot;
    }
    if (RE2::PartialMatch(input, slot_number_regex(), &number))
        return "Slot " + number;
    return std::string(file_name);
}

std::vector<SaveSlot> list_save_slots(SaveContext const& context, fs::path const& thumbs, std::int64_t game_id)
{
    std::vector<SaveSlot> slots;
    // Maps each file name to its index in `slots`. A later, newer copy overwrites the entry in
    // place. The strict < keeps the earlier copy when the times are equal.
    std::unordered_map<std::string, std::size_t> by_file;
    for (std::size_t i = 0; i < context.locations.size(); ++i) {
        auto const& location = context.locations[i];
        auto const folder = place_folder(location.place, context.game_dir);
        if (!folder)
            continue;
        for (auto const& file : list_save_files(context.engine, location, *folder)) {
            auto slot = slot_of(file, i);
            if (!slot)
                continue;
            auto const [known, added] = by_file.try_emplace(slot->file, slots.size());
            if (added)
                slots.push_back(std::move(*slot));
            else if (slots[known->second].saved_at < slot->saved_at)
                slots[known->second] = std::move(*slot);
        }
    }
    // Details are read after merging, so each surviving file is opened only once.
    if (context.engine == LocalEngine::RenPy) {
        for (auto& slot : slots) {
            auto details = renpy_save_details(slot.path, thumbs, game_id, slot.saved_at);
            slot.name = std::move(details.name);
            slot.version = std::move(details.version);
            slot.thumb = std::move(details.thumb);
        }
    }
    // Stable, so slots with equal times keep discovery order: location order first, then listing
    // order.
    std::ranges::stable_sort(slots, std::ranges::greater {}, &SaveSlot::saved_at);
    return slots;
}

std::expected<Json, VaultError> saves_view(std::optional<SaveContext> const& context, fs::path const& thumbs,
    std::int64_t game_id, std::vector<Backup> const& backups)
{
    Json locations = Json::array();
    Json saves = Json::array();
    if (context) {
        for (auto const& location : context->locations)
            locations.push_back(location_to_json(location, context->game_dir));
        for (auto const& slot : list_save_slots(*context, thumbs, game_id))
            saves.push_back(slot_to_json(slot));
    }
    Json listed = Json::array();
    for (auto const& backup : backups) {
        auto json = backup_to_json(backup);
        // The first backup that cannot be serialised fails the whole view.
        if (!json)
            return std::unexpected(json.error());
        listed.push_back(std::move(*json));
    }
    Json view = Json::object();
    view["located"] = context.has_value();
    // A located game with no locations reads as located but unsupported.
    view["supported"] = context && !context->locations.empty();
    view["locations"] = std::move(locations);
    view["saves"] = std::move(saves);
    view["backups"] = std::move(listed);
    return view;
}

}
