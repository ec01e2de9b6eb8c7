/*
 * Keeps the what's-new note in the settings as JSON. leave_whats_new writes it before a restart,
 * and whats_new reads it back, answers it only for the running version, and marks it fresh once by
 * recording that version under the seen key.
 */
#include "app/update/whats_new.hpp"

#include <core/text/strict_json.hpp>

namespace veskaro {

namespace {

using Json = nlohmann::ordered_json;

// The stored note, or none for text that isn't such an object: "version" text, "notes" text or
// null (or left out), "fresh" a boolean whose value is not used.
std::optional<WhatsNew> read_note(std::string const& text)
{
    auto const parsed = parse_strict_json(text);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    // Where a member repeats, the last one counts.
    auto const* version = last_member(*parsed, "version");
    auto const* notes = last_member(*parsed, "notes");
    auto const* fresh = last_member(*parsed, "fresh");
    if (version == nullptr || version->kind != JsonNode::Kind::String)
        return std::nullopt;
    if (notes != nullptr && notes->kind != JsonNode::Kind::String && notes->kind != JsonNode::Kind::Null)
        return std::nullopt;
    if (fresh == nullptr || fresh->kind != JsonNode::Kind::Bool)
        return std::nullopt;
    // The stored "fresh" is dropped here; whats_new sets it from the seen key instead.
    WhatsNew note { .version = version->text };
    if (notes != nullptr && notes->kind == JsonNode::Kind::String)
        note.notes = notes->text;
    return note;
}

}

Json whats_new_json(WhatsNew const& note)
{
    Json json;
    json["version"] = note.version;
    json["notes"] = note.notes ? Json(*note.notes) : Json(nullptr);
    json["fresh"] = note.fresh;
    return json;
}

void leave_whats_new(App& app, WhatsNew const& note)
{
    std::string text;
    try {
        text = whats_new_json(note).dump();
    } catch (nlohmann::json::exception const&) {
        // A note that can't be dumped, such as text that isn't valid UTF-8, leaves whatever note
        // was stored before.
        return;
    }
    write_meta(app, WHATS_NEW_KEY, text);
}

std::optional<WhatsNew> whats_new(App& app)
{
    auto const& current = app.self_update.updater.current_version;
    auto const stored = read_meta(app, WHATS_NEW_KEY);
    if (!stored)
        return std::nullopt;
    auto note = read_note(*stored);
    if (!note || note->version != current)
        return std::nullopt;
    // Fresh until the seen key holds the running version, a missing key included: the first answer
    // under 2.1 writes "2.1", and later answers are not fresh.
    note->fresh = read_meta(app, WHATS_NEW_SEEN_KEY) != current;
    if (note->fresh)
        write_meta(app, WHATS_NEW_SEEN_KEY, current);
    return note;
}

}
