#include "core/text/strict_json.hpp"

namespace veskaro {

namespace {

// Builds the tree from nlohmann's SAX events; objects get their members as the events come, so a
// repeated key stays a second member instead of overwriting the first.
class TreeBuilder {
public:
    // The value types of nlohmann's SAX events; `Json` elsewhere is always the ordered kind.
    using SaxTypes = nlohmann::json;

    explicit TreeBuilder(std::size_t kept_depth)
        : m_kept_depth(kept_depth)
    {
    }

    bool null() { return add(JsonNode {}); }
    bool boolean(bool value) { return add(JsonNode { .kind = JsonNode::Kind::Bool, .boolean = value }); }
    bool number_integer(SaxTypes::number_integer_t value) { return add(JsonNode { .kind = JsonNode::Kind::Signed, .signed_value = value }); }
    bool number_unsigned(SaxTypes::number_unsigned_t value) { return add(JsonNode { .kind = JsonNode::Kind::Unsigned, .unsigned_value = value }); }
    bool number_float(SaxTypes::number_float_t value, SaxTypes::string_t const&) { return add(JsonNode { .kind = JsonNode::Kind::Float, .float_value = value }); }
    bool string(SaxTypes::string_t& value) { return add(JsonNode { .kind = JsonNode::Kind::String, .text = std::move(value) }); }
    // Only binary formats produce these; JSON text never does.
    bool binary(SaxTypes::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(JsonNode::Kind::Object); }
    bool start_array(std::size_t) { return open(JsonNode::Kind::Array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(SaxTypes::string_t& key)
    {
        // The value comes with the next event; the member waits for it with a null value.
        if (m_skipped_depth == 0)
            m_open.back()->members.emplace_back(std::move(key), JsonNode {});
        return true;
    }

    bool parse_error(std::size_t, std::string const&, nlohmann::detail::exception const& error)
    {
        m_error = error.what();
        return false;
    }

    [[nodiscard]] bool has_root() const { return m_has_root; }
    [[nodiscard]] std::string const& error() const { return m_error; }
    [[nodiscard]] JsonNode take_root() { return std::move(m_root); }

private:
    // Every event answers true, even inside an elided container: false would stop the parser
    // there, short of checking the rest of the text.
    bool add(JsonNode node)
    {
        if (m_skipped_depth == 0)
            place(std::move(node));
        return true;
    }

    JsonNode* place(JsonNode node)
    {
        if (m_open.empty()) {
            m_root = std::move(node);
            m_has_root = true;
            return &m_root;
        }
        auto& parent = *m_open.back();
        if (parent.kind == JsonNode::Kind::Array) {
            parent.items.push_back(std::move(node));
            return &parent.items.back();
        }
        auto& slot = parent.members.back().second;
        slot = std::move(node);
        return &slot;
    }

    bool open(JsonNode::Kind kind)
    {
        if (m_skipped_depth > 0) {
            ++m_skipped_depth;
            return true;
        }
        if (m_open.size() >= m_kept_depth) {
            place(JsonNode { .kind = kind, .elided = true });
            m_skipped_depth = 1;
            return true;
        }
        // A parent's vector only grows after this container has closed, so the pointers on the
        // stack stay valid.
        m_open.push_back(place(JsonNode { .kind = kind }));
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

    std::size_t m_kept_depth;
    JsonNode m_root;
    bool m_has_root = false;
    std::string m_error;
    std::size_t m_skipped_depth = 0;
    std::vector<JsonNode*> m_open;
};

// The parser's message without its "[json.exception.parse_error.101] " tag; the rest reads as a
// sentence.
std::string without_tag(std::string_view message)
{
    if (message.starts_with('[')) {
        if (auto const end = message.find("] "); end != std::string_view::npos)
            message.remove_prefix(end + 2);
    }
    return std::string(message);
}

}

std::expected<JsonNode, JsonFault> parse_strict_json(std::string_view text, std::size_t kept_depth)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        return std::unexpected(JsonFault { JsonFault::Kind::ByteOrderMark, {} });
    // JSON never holds a zero byte unescaped, and past one the parser would read no further.
    if (text.find('\0') != std::string_view::npos)
        return std::unexpected(JsonFault { JsonFault::Kind::ZeroByte, {} });
    TreeBuilder builder(kept_depth);
    bool parsed = false;
    try {
        parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true, false);
    } catch (nlohmann::json::exception const& error) {
        return std::unexpected(JsonFault { JsonFault::Kind::NotJson, without_tag(error.what()) });
    }
    if (!parsed || !builder.has_root())
        return std::unexpected(JsonFault { JsonFault::Kind::NotJson, without_tag(builder.error()) });
    return builder.take_root();
}

std::string describe_json_fault(JsonFault const& fault)
{
    switch (fault.kind) {
    case JsonFault::Kind::ByteOrderMark:
        return "byte-order mark";
    case JsonFault::Kind::ZeroByte:
        return "zero byte";
    case JsonFault::Kind::NotJson:
        return fault.detail;
    }
    return fault.detail;
}

JsonNode const* last_member(JsonNode const& object, std::string_view key)
{
    JsonNode const* found = nullptr;
    for (auto const& [member_key, value] : object.members) {
        if (member_key == key)
            found = &value;
    }
    return found;
}

nlohmann::ordered_json to_ordered_json(JsonNode const& node)
{
    using Json = nlohmann::ordered_json;
    switch (node.kind) {
    case JsonNode::Kind::Null:
        return nullptr;
    case JsonNode::Kind::Bool:
        return node.boolean;
    case JsonNode::Kind::Signed:
        return node.signed_value;
    case JsonNode::Kind::Unsigned:
        return node.unsigned_value;
    case JsonNode::Kind::Float:
        return node.float_value;
    case JsonNode::Kind::String:
        return node.text;
    case JsonNode::Kind::Array: {
        Json array = Json::array();
        for (auto const& item : node.items)
            array.push_back(to_ordered_json(item));
        return array;
    }
    case JsonNode::Kind::Object: {
        Json object = Json::object();
        // Assigning in order leaves a repeated key with its last value, as nlohmann's parser does.
        for (auto const& [key, value] : node.members)
            object[key] = to_ordered_json(value);
        return object;
    }
    }
    return nullptr;
}

}
