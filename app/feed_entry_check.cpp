/*
 * Checks a forum entry, given either as an object with named keys or as a positional list in
 * FIELDS order, and a list of scan picks that each hold a folder text and such an entry. Each
 * check stops at the first problem and returns its text; an empty optional means the value is
 * acceptable.
 */
#include "app/feed_entry_check.hpp"

#include "app/arguments.hpp"

#include <array>
#include <limits>
#include <string_view>

namespace veskaro {

namespace {

using Json = nlohmann::ordered_json;

enum class Field : std::uint8_t {
    ThreadId,
    Title,
    Creator,
    Version,
    Cover,
    Ts,
    Prefixes,
};

struct FieldSpec {
    std::string_view key;
    Field field;
};

// The entry's fields in their order, which is also the order of the array form.
constexpr std::array<FieldSpec, 7> FIELDS { {
    { "threadId", Field::ThreadId },
    { "title", Field::Title },
    { "creator", Field::Creator },
    { "version", Field::Version },
    { "cover", Field::Cover },
    { "ts", Field::Ts },
    { "prefixes", Field::Prefixes },
} };

// Checks one value against its field's kind; wrong builds the message from the key, so a number
// under title gives "title" must be a text.
std::optional<std::string> check_field(FieldSpec spec, Json const& value)
{
    auto wrong = [&](std::string_view expected) {
        return "\"" + std::string(spec.key) + "\" must be " + std::string(expected);
    };
    switch (spec.field) {
    case Field::ThreadId:
        return json_unsigned(value) ? std::nullopt : std::optional(wrong("a whole number from 0 to 18446744073709551615"));
    case Field::Title:
    case Field::Creator:
    case Field::Version:
    case Field::Cover:
        return value.is_string() ? std::nullopt : std::optional(wrong("a text"));
    case Field::Ts:
        // Any signed integer passes, but one stored unsigned must fit in int64:
        // 9223372036854775807 passes and 9223372036854775808 fails; floats and texts fail.
        if (value.is_number_integer() && (!value.is_number_unsigned() || value.get<std::uint64_t>() <= std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return wrong("a whole number");
    case Field::Prefixes:
        if (!value.is_array())
            return wrong("a list of prefix ids");
        for (auto const& prefix : value) {
            auto id = json_unsigned(prefix);
            // Each prefix id must fit in 32 bits: 4294967295 passes, 4294967296 fails, as does
            // anything json_unsigned does not read.
            if (!id || *id > std::numeric_limits<std::uint32_t>::max())
                return wrong("a list of prefix ids");
        }
        return std::nullopt;
    }
    return std::nullopt;
}

}

std::optional<std::string> check_feed_entry(Json const& value)
{
    if (value.is_array()) {
        // The first two positions are threadId and title, the two fields the object form also
        // requires, so [5] is refused while [5, "Game"] passes; a list longer than seven has
        // values with no field.
        if (value.size() < 2 || value.size() > FIELDS.size())
            return std::string("an entry list holds 2 to 7 values");
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (auto problem = check_field(FIELDS[i], value[i]))
                return problem;
        }
        return std::nullopt;
    }
    if (!value.is_object())
        return std::string("expected struct FeedEntry");
    // threadId is also accepted as thread_id, but giving both is refused rather than choosing one.
    if (value.contains("threadId") && value.contains("thread_id"))
        return std::string("duplicate field \"threadId\"");
    for (auto const& spec : FIELDS) {
        auto it = value.find(spec.key);
        if (spec.field == Field::ThreadId && it == value.end())
            it = value.find("thread_id");
        if (it == value.end()) {
            if (spec.field == Field::ThreadId || spec.field == Field::Title)
                return "missing field \"" + std::string(spec.key) + "\"";
            continue;
        }
        if (auto problem = check_field(spec, *it))
            return problem;
    }
    return std::nullopt;
}

std::optional<std::string> check_scan_picks(Json const& value)
{
    if (!value.is_array())
        return std::string("expected an array");
    // An empty list passes; the first pick that fails ends the check with that pick's problem.
    for (auto const& pick : value) {
        if (!pick.is_object())
            return std::string("each pick must be an object");
        auto folder = pick.find("folder");
        if (folder == pick.end() || !folder->is_string())
            return std::string("\"folder\" must be a text");
        auto entry = pick.find("entry");
        if (entry == pick.end())
            return std::string("missing field \"entry\"");
        if (auto problem = check_feed_entry(*entry))
            return problem;
    }
    return std::nullopt;
}

}
