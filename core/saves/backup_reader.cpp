#include "core/saves/backup_json.hpp"

#include "core/util/try.hpp"

#include <limits>
#include <memory>
#include <vector>

namespace veskaro {

namespace {

// A parsed JSON value that keeps every member of an object, repeated keys included, so that a
// repeated key can be refused. Containers below the manifest's own depth (the members of a
// place) are only known to be there: their content can never matter.
struct Node {
    enum class Kind : std::uint8_t { Null, Bool, Signed, Unsigned, Float, String, Array, Object, Deep };
    Kind kind = Kind::Null;
    std::int64_t signed_value = 0;
    std::uint64_t unsigned_value = 0;
    std::string text;
    std::vector<Node> items;
    std::vector<std::string> keys;
    std::vector<Node> values;
};

// Backup object, sources array, source object, place object.
constexpr size_t kept_depth = 4;

class TreeBuilder {
public:
    using Json = nlohmann::json;

    bool null() { return add(Node { Node::Kind::Null }); }
    bool boolean(bool) { return add(Node { Node::Kind::Bool }); }
    bool number_integer(Json::number_integer_t value) { return add(Node { Node::Kind::Signed, value }); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(Node { Node::Kind::Unsigned, 0, value }); }
    bool number_float(Json::number_float_t, Json::string_t const&) { return add(Node { Node::Kind::Float }); }
    bool string(Json::string_t& value) { return add(Node { Node::Kind::String, 0, 0, std::move(value) }); }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(size_t) { return open(Node::Kind::Object); }
    bool start_array(size_t) { return open(Node::Kind::Array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Json::string_t& key)
    {
        if (m_skipped_depth == 0)
            m_open.back()->keys.push_back(std::move(key));
        return true;
    }

    bool parse_error(size_t, std::string const&, nlohmann::detail::exception const&)
    {
        m_failed = true;
        return false;
    }

    [[nodiscard]] bool failed() const { return m_failed || !m_has_root; }
    [[nodiscard]] Node const& root() const { return m_root; }

private:
    Node* add(Node node)
    {
        if (m_skipped_depth > 0)
            return nullptr;
        if (m_open.empty()) {
            m_root = std::move(node);
            m_has_root = true;
            return &m_root;
        }
        auto& parent = *m_open.back();
        auto& list = parent.kind == Node::Kind::Array ? parent.items : parent.values;
        list.push_back(std::move(node));
        return &list.back();
    }

    bool open(Node::Kind kind)
    {
        if (m_skipped_depth > 0) {
            ++m_skipped_depth;
            return true;
        }
        if (m_open.size() >= kept_depth) {
            add(Node { Node::Kind::Deep });
            m_skipped_depth = 1;
            return true;
        }
        m_open.push_back(add(Node { kind }));
        return true;
    }

    bool close()
    {
        if (m_skipped_depth > 0)
            --m_skipped_depth;
        else
            m_open.pop_back();
        return true;
    }

    Node m_root;
    bool m_has_root = false;
    bool m_failed = false;
    size_t m_skipped_depth = 0;
    std::vector<Node*> m_open;
};

std::unexpected<VaultError> damage(std::string what)
{
    return std::unexpected(VaultError { "damaged manifest: " + std::move(what) });
}

// The one member of `object` under `key`, or null when absent; a repeated key is damage.
std::expected<Node const*, VaultError> member(Node const& object, std::string_view key)
{
    Node const* found = nullptr;
    for (size_t i = 0; i < object.keys.size(); ++i) {
        if (object.keys[i] != key)
            continue;
        if (found)
            return damage("\"" + std::string(key) + "\" given twice");
        found = &object.values[i];
    }
    return found;
}

std::expected<Node const*, VaultError> required(Node const& object, std::string_view key)
{
    auto const* found = TRY(member(object, key));
    if (!found)
        return damage("\"" + std::string(key) + "\" missing");
    return found;
}

std::expected<std::string, VaultError> text_value(Node const& object, std::string_view key)
{
    auto const* node = TRY(required(object, key));
    if (node->kind != Node::Kind::String)
        return damage("\"" + std::string(key) + "\" is not a text");
    return node->text;
}

std::expected<std::uint64_t, VaultError> count_value(Node const& object, std::string_view key)
{
    auto const* node = TRY(required(object, key));
    if (node->kind == Node::Kind::Unsigned)
        return node->unsigned_value;
    // The parser gives non-negative integers as unsigned, so a signed one is negative.
    if (node->kind == Node::Kind::Signed && node->signed_value >= 0)
        return static_cast<std::uint64_t>(node->signed_value);
    return damage("\"" + std::string(key) + "\" is not a count");
}

std::expected<std::int64_t, VaultError> time_value(Node const& object, std::string_view key)
{
    auto const* node = TRY(required(object, key));
    if (node->kind == Node::Kind::Signed)
        return node->signed_value;
    if (node->kind == Node::Kind::Unsigned && node->unsigned_value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(node->unsigned_value);
    return damage("\"" + std::string(key) + "\" is not a time");
}

std::expected<Place, VaultError> read_place(Node const& node)
{
    if (node.kind != Node::Kind::Object)
        return damage("a place is not an object");
    auto const kind = TRY(text_value(node, "kind"));
    // Only the member of the place's own kind is read; the others are ignored like unknown keys.
    if (kind == "inGame")
        return place::InGame { TRY(text_value(node, "relative")) };
    if (kind == "system")
        return place::System { TRY(text_value(node, "path")) };
    if (kind == "registry")
        return place::Registry { TRY(text_value(node, "key")) };
    return damage("unknown place kind");
}

std::expected<Source, VaultError> read_source(Node const& node)
{
    if (node.kind != Node::Kind::Object)
        return damage("a source is not an object");
    Source source;
    source.label = TRY(text_value(node, "label"));
    source.place = TRY(read_place(*TRY(required(node, "place"))));
    source.stored_as = TRY(text_value(node, "storedAs"));
    source.files = TRY(count_value(node, "files"));
    source.bytes = TRY(count_value(node, "bytes"));
    return source;
}

std::expected<Backup, VaultError> read_backup(Node const& node)
{
    if (node.kind != Node::Kind::Object)
        return damage("not an object");
    Backup backup;
    backup.id = TRY(text_value(node, "id"));
    backup.created = TRY(time_value(node, "created"));
    auto const reason = backup_reason_from_text(TRY(text_value(node, "reason")));
    if (!reason)
        return damage("unknown reason");
    backup.reason = *reason;
    if (auto const* version = TRY(member(node, "version")); version && version->kind != Node::Kind::Null) {
        if (version->kind != Node::Kind::String)
            return damage("\"version\" is not a text");
        backup.version = version->text;
    }
    backup.files = TRY(count_value(node, "files"));
    backup.bytes = TRY(count_value(node, "bytes"));
    backup.skipped = TRY(count_value(node, "skipped"));
    auto const* sources = TRY(required(node, "sources"));
    if (sources->kind != Node::Kind::Array)
        return damage("\"sources\" is not a list");
    for (auto const& item : sources->items)
        backup.sources.push_back(TRY(read_source(item)));
    backup.fingerprint = TRY(text_value(node, "fingerprint"));
    return backup;
}

}

std::expected<Backup, VaultError> deserialize_backup(std::string_view bytes)
{
    // The JSON parser would skip a byte-order mark silently; a manifest must not have one.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return damage("byte-order mark");
    // The parser takes a zero byte for the end of its input; JSON never holds one unescaped.
    if (bytes.find('\0') != std::string_view::npos)
        return damage("zero byte");
    auto builder = std::make_unique<TreeBuilder>();
    try {
        nlohmann::json::sax_parse(bytes.begin(), bytes.end(), builder.get(), nlohmann::json::input_format_t::json, true, false);
    } catch (nlohmann::json::exception const&) {
        return damage("not JSON");
    }
    if (builder->failed())
        return damage("not JSON");
    return read_backup(builder->root());
}

}
