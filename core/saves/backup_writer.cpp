/*
 * Writes a Backup as the manifest JSON that deserialize_backup reads, using the same member names.
 * ordered_json keeps members in the order they are set. Stored texts pass through lossy_utf8, but
 * a path that is not valid UTF-8 makes the whole write fail. serialize_backup produces one compact
 * line and manifest_text an indented copy; both share dump.
 */
#include "core/saves/backup_json.hpp"

#include "core/saves/saves_util.hpp"
#include "core/text/unicode.hpp"
#include "core/util/try.hpp"

namespace veskaro {

namespace {

using Json = nlohmann::ordered_json;

// A path is checked rather than repaired, so an invalid byte fails the write instead of being
// stored as a different path.
std::expected<std::string, VaultError> path_text(std::filesystem::path const& path)
{
    if (!saves::is_valid_utf8(path.native()))
        return std::unexpected(VaultError { "path contains invalid UTF-8 characters" });
    return path.native();
}

// Each kind writes its tag and the one member that read_place expects for it.
std::expected<Json, VaultError> place_to_json(Place const& place)
{
    Json json = Json::object();
    if (auto const* in_game = std::get_if<place::InGame>(&place)) {
        json["kind"] = "inGame";
        json["relative"] = TRY(path_text(in_game->relative));
    } else if (auto const* system = std::get_if<place::System>(&place)) {
        json["kind"] = "system";
        json["path"] = TRY(path_text(system->path));
    } else {
        // The registry branch is the variant's remaining alternative, and its key is made valid
        // UTF-8 lossily instead of failing.
        json["kind"] = "registry";
        json["key"] = text::lossy_utf8(std::get<place::Registry>(place).key);
    }
    return json;
}

std::expected<std::string, VaultError> dump(Backup const& backup, int indent)
{
    auto const json = TRY(backup_to_json(backup));
    // Every text was made valid UTF-8 above, so the dump cannot throw; replace is a safety net.
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}

std::expected<Json, VaultError> backup_to_json(Backup const& backup)
{
    Json sources = Json::array();
    for (auto const& source : backup.sources) {
        Json json = Json::object();
        json["label"] = text::lossy_utf8(source.label);
        json["place"] = TRY(place_to_json(source.place));
        json["storedAs"] = text::lossy_utf8(source.stored_as);
        json["files"] = source.files;
        json["bytes"] = source.bytes;
        sources.push_back(std::move(json));
    }

    Json json = Json::object();
    json["id"] = text::lossy_utf8(backup.id);
    json["created"] = backup.created;
    json["reason"] = to_text(backup.reason);
    // An absent version is written as JSON null, which the reader treats the same as a missing
    // member.
    json["version"] = backup.version ? Json(text::lossy_utf8(*backup.version)) : Json(nullptr);
    json["files"] = backup.files;
    json["bytes"] = backup.bytes;
    json["skipped"] = backup.skipped;
    json["sources"] = std::move(sources);
    json["fingerprint"] = text::lossy_utf8(backup.fingerprint);
    // Left out when unknown, so that a backup of an older vault is written as it was read.
    if (backup.sequence)
        json["sequence"] = *backup.sequence;
    return json;
}

std::expected<std::string, VaultError> serialize_backup(Backup const& backup)
{
    // An indent of -1 makes nlohmann's dump put everything on one line.
    return dump(backup, -1);
}

std::expected<std::string, VaultError> manifest_text(Backup const& backup)
{
    // Indented by two spaces, for a manifest a person may read.
    return dump(backup, 2);
}

}
