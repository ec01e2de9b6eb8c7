/*
 * Reads a backup manifest's bytes back into a Backup. deserialize_backup parses the text with a
 * nesting limit, and read_backup walks the object, using read_source and read_place for the nested
 * parts. Each member is fetched through member or required, and the typed readers (text_value,
 * count_value, time_value) check its kind. Every fault becomes a VaultError whose text starts with
 * "damaged manifest: ". A key given twice is damage, while keys the readers never ask for are
 * ignored.
 */
#include "core/saves/backup_json.hpp"

#include "core/text/strict_json.hpp"
#include "core/util/try.hpp"

#include <limits>

namespace veskaro {

namespace {

// Backup object, sources array, source object, place object. Containers below (the members of a
// place) are only known to be there: their content can never matter.
constexpr std::size_t kept_depth = 4;

// Callers return this result as the failing expected, so each fault takes one line.
std::unexpected<VaultError> damage(std::string what)
{
    return std::unexpected(VaultError { "damaged manifest: " + std::move(what) });
}

// The one member of `object` under `key`, or null when absent; a repeated key is damage.
std::expected<JsonNode const*, VaultError> member(JsonNode const& object, std::string_view key)
{
    // Stays null when no member matches, so an absent key yields nullptr rather than an error.
    JsonNode const* found = nullptr;
    // The loop does not stop at the first match, so that a later duplicate of the key is still
    // found.
    for (auto const& [member_key, value] : object.members) {
        if (member_key != key)
            continue;
        if (found)
            return damage("\"" + std::string(key) + "\" given twice");
        found = &value;
    }
    return found;
}

// Like member, but absence is damage; for example, a manifest without "files" gives "damaged
// manifest: \"files\" missing".
std::expected<JsonNode const*, VaultError> required(JsonNode const& object, std::string_view key)
{
    auto const* found = TRY(member(object, key));
    if (!found)
        return damage("\"" + std::string(key) + "\" missing");
    return found;
}

// Only a JSON string is accepted; a number or null under the key is damage rather than being
// converted.
std::expected<std::string, VaultError> text_value(JsonNode const& object, std::string_view key)
{
    auto const* node = TRY(required(object, key));
    if (node->kind != JsonNode::Kind::String)
        return damage("\"" + std::string(key) + "\" is not a text");
    return node->text;
}

// For example, 5 parsed as Unsigned gives 5, while -1 parsed as Signed is damage.
std::expected<std::uint64_t, VaultError> count_value(JsonNode const& object, std::string_view key)
{
    auto const* node = TRY(required(object, key));
    if (node->kind == JsonNode::Kind::Unsigned)
        return node->unsigned_value;
    // The parser gives non-negative integers as unsigned, so a signed one is negative.
    if (node->kind == JsonNode::Kind::Signed && node->signed_value >= 0)
        return static_cast<std::uint64_t>(node->signed_value);
    return damage("\"" + std::string(key) + "\" is not a count");
}

// A Signed value is taken as it is, negative times included; an Unsigned value above the int64
// maximum (for example 2^63) cannot be held and is damage.
std::expected<std::int64_t, VaultError> time_value(JsonNode const& object, std::string_view key)
{
    auto const* node = TRY(required(object, key));
    if (node->kind == JsonNode::Kind::Signed)
        return node->signed_value;
    if (node->kind == JsonNode::Kind::Unsigned && node->unsigned_value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(node->unsigned_value);
    return damage("\"" + std::string(key) + "\" is not a time");
}

// The "kind" text picks the Place alternative, and each kind needs its own member: "relative",
// "path" or "key".
std::expected<Place, VaultError> read_place(JsonNode const& node)
{
    if (node.kind != JsonNode::Kind::Object)
        return damage("a place is not an object");
    auto const kind = TRY(text_value(node, "kind"));
    // Only the member of the place's own kind is read; the others are ignored like unknown keys.
    if (kind == "inGame")
        return place::InGame { TRY(text_value(node, "relative")) };
    if (kind == "system")
        return place::System { TRY(text_value(node, "path")) };
    if (kind == "registry")
        return place::Registry { TRY(text_value(node, "key")) };
    // Any other kind word, or a kind in a different letter case, is rejected.
    return damage("unknown place kind");
}

std::expected<Source, VaultError> read_source(JsonNode const& node)
{
    if (node.kind != JsonNode::Kind::Object)
        return damage("a source is not an object");
    // Members are read in a fixed order, and the first one that is missing or of the wrong kind
    // decides the error reported.
    Source source;
    source.label = TRY(text_value(node, "label"));
    // "place" must be present and must itself hold a valid place object.
    source.place = TRY(read_place(*TRY(required(node, "place"))));
    source.stored_as = TRY(text_value(node, "storedAs"));
    source.files = TRY(count_value(node, "files"));
    source.bytes = TRY(count_value(node, "bytes"));
    return source;
}

std::expected<Backup, VaultError> read_backup(JsonNode const& node)
{
    if (node.kind != JsonNode::Kind::Object)
        return damage("not an object");
    Backup backup;
    backup.id = TRY(text_value(node, "id"));
    backup.created = TRY(time_value(node, "created"));
    // The reason word is mapped back to BackupReason; a word with no mapping is damage.
    auto const reason = backup_reason_from_text(TRY(text_value(node, "reason")));
    if (!reason)
        return damage("unknown reason");
    backup.reason = *reason;
    // "version" is optional: both absence and null leave it unset, which matches the writer
    // putting null for a missing version.
    if (auto const* version = TRY(member(node, "version")); version && version->kind != JsonNode::Kind::Null) {
        if (version->kind != JsonNode::Kind::String)
            return damage("\"version\" is not a text");
        backup.version = version->text;
    }
    backup.files = TRY(count_value(node, "files"));
    backup.bytes = TRY(count_value(node, "bytes"));
    backup.skipped = TRY(count_value(node, "skipped"));
    // "sources" must be an array; an empty one is accepted and gives a backup with no sources.
    auto const* sources = TRY(required(node, "sources"));
    if (sources->kind != JsonNode::Kind::Array)
        return damage("\"sources\" is not a list");
    for (auto const& item : sources->items)
        backup.sources.push_back(TRY(read_source(item)));
    backup.fingerprint = TRY(text_value(node, "fingerprint"));
    // "sequence" is optional: absence leaves it unset, but a present value must still be a valid
    // count.
    if (TRY(member(node, "sequence")))
        backup.sequence = TRY(count_value(node, "sequence"));
    return backup;
}

}

std::expected<Backup, VaultError> deserialize_backup(std::string_view bytes)
{
    // The depth limit matches kept_depth, so the parser only keeps containers down to the place
    // objects.
    auto const root = parse_strict_json(bytes, kept_depth);
    // Text that is not JSON at all gets the short "not JSON"; every other parse fault is described
    // in full.
    if (!root)
        return damage(root.error().kind == JsonFault::Kind::NotJson ? "not JSON" : describe_json_fault(root.error()));
    return read_backup(*root);
}

}
