/*
 * Converts JSON values into FeedEntry records and back. Every reader, whether it takes an nlohmann
 * value or a JsonNode, feeds object members or array elements into an EntryReading. EntryReading
 * maps each key to a Field and refuses a field that comes twice. It then checks the value's kind
 * and stores it, and finish demands the thread id and title. In the array form, position is the
 * Field index, so element 0 is the thread id and element 6 the prefixes. The list readers stop at
 * the first bad entry, and the writer emits all seven keys in Field order.
 */
#include "core/f95/feed_entry.hpp"

#include <array>
#include <limits>
#include <optional>
#include <string_view>

namespace veskaro {

namespace {

using Error = std::string;

// How a value that has the wrong kind is named in a message.
template<typename Json>
std::string dump(Json const& value)
{
    // Compact output (no indent, non-ASCII kept). Invalid UTF-8 inside a string is replaced rather
    // than thrown on, so building an error message cannot itself throw.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Names a value's kind for messages: `true` gives "boolean `true`", 42 gives "integer `42`", and a
// string is shown as dumped, with its quotes. Maps and sequences are named without their content,
// which keeps messages short.
template<typename Json>
std::string describe_value(Json const& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return value.template get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::string:
        return "string " + dump(value);
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "integer `" + dump(value) + "`";
    case Json::value_t::number_float:
        return "floating point `" + dump(value) + "`";
    case Json::value_t::object:
        return "map";
    case Json::value_t::array:
        return "sequence";
    default:
        return "value";
    }
}

// For example, "title" holding 5 gives "title: invalid type: integer `5`, expected a string".
template<typename Json>
Error wrong_kind(std::string_view field, Json const& value, std::string_view expected)
{
    return std::string(field) + ": invalid type: " + describe_value(value) + ", expected " + std::string(expected);
}

template<typename Json>
std::expected<std::string, Error> read_text(std::string_view field, Json const& value)
{
    if (!value.is_string())
        return std::unexpected(wrong_kind(field, value, "a string"));
    return value.template get<std::string>();
}

// Integers only: nlohmann reads a number with a fraction or an exponent, or one too large for
// 64 bits, as a float, and those are refused.
template<typename Json>
std::expected<std::uint64_t, Error> read_unsigned(std::string_view field, Json const& value, std::uint64_t max, std::string_view expected)
{
    // An unsigned value passes only up to `max`. For example, 4294967296 in prefixes with the u32
    // limit gives "prefixes: invalid value: integer `4294967296`, expected u32".
    if (value.is_number_unsigned()) {
        auto const number = value.template get<std::uint64_t>();
        if (number <= max)
            return number;
        return std::unexpected(std::string(field) + ": invalid value: integer `" + dump(value) + "`, expected " + std::string(expected));
    }
    // A negative integer such as -3 lands here and is refused as an invalid value.
    if (value.is_number_integer()) {
        // nlohmann reads "-0" as a signed zero; it is still the integer 0.
        if (value.template get<std::int64_t>() == 0)
            return 0;
        return std::unexpected(std::string(field) + ": invalid value: integer `" + dump(value) + "`, expected " + std::string(expected));
    }
    // Floats, strings, booleans, null, maps and sequences are all refused as the wrong type.
    return std::unexpected(wrong_kind(field, value, expected));
}

template<typename Json>
std::expected<std::int64_t, Error> read_signed(std::string_view field, Json const& value)
{
    if (value.is_number_unsigned()) {
        auto const number = value.template get<std::uint64_t>();
        // An unsigned number above the i64 maximum, such as 9223372036854775808, cannot be
        // narrowed and is refused. Negative values arrive as number_integer and are taken below.
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(number);
        return std::unexpected(std::string(field) + ": invalid value: integer `" + dump(value) + "`, expected i64");
    }
    if (value.is_number_integer())
        return value.template get<std::int64_t>();
    return std::unexpected(wrong_kind(field, value, "i64"));
}

// Every element must fit in u32. The first bad element fails the whole list under the field name
// "prefixes", and an empty array gives an empty vector.
template<typename Json>
std::expected<std::vector<std::uint32_t>, Error> read_prefixes(Json const& value)
{
    if (!value.is_array())
        return std::unexpected(wrong_kind("prefixes", value, "a sequence"));
    std::vector<std::uint32_t> prefixes;
    prefixes.reserve(value.size());
    for (auto const& element : value) {
        auto const id = read_unsigned("prefixes", element, std::numeric_limits<std::uint32_t>::max(), "u32");
        if (!id)
            return std::unexpected(id.error());
        prefixes.push_back(static_cast<std::uint32_t>(*id));
    }
    return prefixes;
}

// The enum values index field_names and EntryReading's seen flags, and they are the element
// positions of the array form. Order and count must stay in step with field_names.
enum class Field { ThreadId, Title, Creator, Version, Cover, Ts, Prefixes };
constexpr std::array<std::string_view, 7> field_names { "threadId", "title", "creator", "version", "cover", "ts", "prefixes" };

// Matching is exact and case-sensitive. "thread_id" is an alias of ThreadId, so it shares one seen
// flag with "threadId": an object holding both is refused as a duplicate `threadId`.
std::optional<Field> field_of_key(std::string_view key)
{
    if (key == "thread_id")
        return Field::ThreadId;
    for (std::size_t i = 0; i < field_names.size(); ++i) {
        if (field_names[i] == key)
            return static_cast<Field>(i);
    }
    return std::nullopt;
}

template<typename Json>
std::expected<void, Error> read_field(FeedEntry& entry, Field field, Json const& value)
{
    // Messages always use the camelCase name, even when the key was written "thread_id".
    auto const name = field_names[static_cast<std::size_t>(field)];
    auto store_text = [&](std::string& target) -> std::expected<void, Error> {
        auto text = read_text(name, value);
        if (!text)
            return std::unexpected(text.error());
        target = std::move(*text);
        return {};
    };
    switch (field) {
    case Field::ThreadId: {
        // The thread id accepts the full u64 range.
        auto const id = read_unsigned(name, value, std::numeric_limits<std::uint64_t>::max(), "u64");
        if (!id)
            return std::unexpected(id.error());
        entry.thread_id = *id;
        return {};
    }
    case Field::Title:
        return store_text(entry.title);
    case Field::Creator:
        return store_text(entry.creator);
    case Field::Version:
        return store_text(entry.version);
    case Field::Cover:
        return store_text(entry.cover);
    case Field::Ts: {
        auto const ts = read_signed(name, value);
        if (!ts)
            return std::unexpected(ts.error());
        entry.ts = *ts;
        return {};
    }
    case Field::Prefixes: {
        auto prefixes = read_prefixes(value);
        if (!prefixes)
            return std::unexpected(prefixes.error());
        entry.prefixes = std::move(*prefixes);
        return {};
    }
    }
    // Reached only for a value outside the enum, and it stores nothing.
    return {};
}

// What an object's members have given so far.
class EntryReading {
public:
    // Takes the member under `key`, read by `value_of` only when it is a field's.
    template<typename ValueOf>
    std::expected<void, Error> take(std::string_view key, ValueOf const& value_of)
    {
        auto const field = field_of_key(key);
        // Other keys are ignored whatever their value, and however often they come: the rule
        // against a repeated key guards the entry's own fields, not what the forum adds beside them.
        if (!field)
            return {};
        auto const index = static_cast<std::size_t>(*field);
        // The repeat check comes before reading, so a second occurrence is refused even when its
        // value is valid.
        if (m_seen[index])
            return std::unexpected("duplicate field `" + std::string(field_names[index]) + "`");
        m_seen[index] = true;
        // `value_of` is called only here. For JsonNode members, the conversion to nlohmann
        // therefore happens only for keys that name a field.
        return read_field(m_entry, *field, value_of());
    }

    // Takes the element at `index` of an entry written as an array.
    template<typename Json>
    std::expected<void, Error> take_position(std::size_t index, Json const& value)
    {
        // There is no repeat check because each position comes once. `index` must be below 7,
        // which read_entry's length check ensures.
        m_seen[index] = true;
        return read_field(m_entry, static_cast<Field>(index), value);
    }

    // Only the thread id and title are required; the others keep their defaults (empty text, ts 0,
    // no prefixes). For example, the one-element array [5] gives "missing field `title`".
    std::expected<FeedEntry, Error> finish()
    {
        if (!m_seen[static_cast<std::size_t>(Field::ThreadId)])
            return std::unexpected("missing field `threadId`");
        if (!m_seen[static_cast<std::size_t>(Field::Title)])
            return std::unexpected("missing field `title`");
        return std::move(m_entry);
    }

private:
    FeedEntry m_entry;
    // One flag per Field, indexed by its enum value.
    std::array<bool, 7> m_seen {};
};

template<typename Json>
std::expected<FeedEntry, Error> read_entry(Json const& value)
{
    EntryReading reading;
    // nlohmann::json keeps members in a std::map, so they arrive sorted by key, while ordered_json
    // keeps written order. That order decides which error is reported first when several fields
    // are bad.
    if (value.is_object()) {
        for (auto const& [key, member] : value.items()) {
            if (auto taken = reading.take(key, [&]() -> Json const& { return member; }); !taken)
                return std::unexpected(taken.error());
        }
    } else if (value.is_array()) {
        // Shorter arrays are allowed and leave later fields unseen. Eight elements give "invalid
        // length 8, expected struct FeedEntry with at most 7 elements".
        if (value.size() > field_names.size())
            return std::unexpected("invalid length " + std::to_string(value.size()) + ", expected struct FeedEntry with at most 7 elements");
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (auto taken = reading.take_position(i, value[i]); !taken)
                return std::unexpected(taken.error());
        }
    } else {
        // For example, null gives "invalid type: null, expected struct FeedEntry".
        return std::unexpected("invalid type: " + describe_value(value) + ", expected struct FeedEntry");
    }
    return reading.finish();
}

// An object read from text may repeat a key, which only its members show; any other value reads
// as nlohmann sees it.
std::expected<FeedEntry, Error> read_entry(JsonNode const& node)
{
    // Non-objects, arrays included, are converted whole and read by the nlohmann reader.
    if (!node.is_object())
        return read_entry(to_ordered_json(node));
    EntryReading reading;
    // Members are visited in written order with repeats kept, so take can refuse a repeated field
    // key.
    for (auto const& [key, member] : node.members) {
        if (auto taken = reading.take(key, [&] { return to_ordered_json(member); }); !taken)
            return std::unexpected(taken.error());
    }
    return reading.finish();
}

template<typename Json>
std::expected<std::vector<FeedEntry>, Error> read_entries(Json const& value)
{
    // For example, an object here gives "invalid type: map, expected a sequence". An entry's error
    // is passed on without its position in the list.
    if (!value.is_array())
        return std::unexpected("invalid type: " + describe_value(value) + ", expected a sequence");
    std::vector<FeedEntry> entries;
    entries.reserve(value.size());
    for (auto const& element : value) {
        auto entry = read_entry(element);
        if (!entry)
            return std::unexpected(entry.error());
        entries.push_back(std::move(*entry));
    }
    return entries;
}

std::expected<std::vector<FeedEntry>, Error> read_entries(JsonNode const& node)
{
    // A non-array node, such as an object or null, is converted whole and refused by the nlohmann
    // reader with the same message.
    if (!node.is_array())
        return read_entries(to_ordered_json(node));
    std::vector<FeedEntry> entries;
    entries.reserve(node.items.size());
    for (auto const& element : node.items) {
        auto entry = read_entry(element);
        if (!entry)
            return std::unexpected(entry.error());
        entries.push_back(std::move(*entry));
    }
    return entries;
}

}

// These public wrappers pick the matching overload from the anonymous namespace.
std::expected<FeedEntry, std::string> deserialize_feed_entry(nlohmann::json const& value)
{
    return read_entry(value);
}

std::expected<FeedEntry, std::string> deserialize_feed_entry(nlohmann::ordered_json const& value)
{
    return read_entry(value);
}

std::expected<FeedEntry, std::string> deserialize_feed_entry(JsonNode const& value)
{
    return read_entry(value);
}

std::expected<std::vector<FeedEntry>, std::string> deserialize_feed_entries(nlohmann::json const& value)
{
    return read_entries(value);
}

std::expected<std::vector<FeedEntry>, std::string> deserialize_feed_entries(nlohmann::ordered_json const& value)
{
    return read_entries(value);
}

std::expected<std::vector<FeedEntry>, std::string> deserialize_feed_entries(JsonNode const& value)
{
    return read_entries(value);
}

nlohmann::ordered_json feed_entry_to_json(FeedEntry const& entry)
{
    // An ordered_json object keeps insertion order, so the keys come out in Field order. Reading
    // the result back yields an equal entry.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["threadId"] = entry.thread_id;
    json["title"] = entry.title;
    json["creator"] = entry.creator;
    json["version"] = entry.version;
    json["cover"] = entry.cover;
    json["ts"] = entry.ts;
    json["prefixes"] = entry.prefixes;
    return json;
}

}
