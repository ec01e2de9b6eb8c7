/*
 * Checks a command's JSON arguments against a list of ArgSpec, then reads the accepted ones.
 * check_arguments walks the specs in order. Each check_argument looks its key up, lets an optional
 * kind pass on null, and otherwise asks refusal_reason whether the type fits. Only when it fits
 * does size_refusal check for over-long texts. The Arguments accessors and size_refusal
 * dereference parse results without checking them, so they rely on that order.
 */
#include "app/arguments.hpp"
#include "app/text_limits.hpp"

#include <core/f95/feed_entry.hpp>

#include <limits>

namespace veskaro {

namespace {

using Json = nlohmann::ordered_json;

// A static null, so that lookup can return a reference even for a missing key; it stays valid for
// the program's life.
Json const& null_json()
{
    static Json const null_value;
    return null_value;
}

// A non-object argument set and an absent key both give null, so a required argument is then
// refused as "it is missing", not as a type error.
Json const& lookup(Json const& args, std::string_view key)
{
    if (!args.is_object())
        return null_json();
    auto it = args.find(key);
    return it == args.end() ? null_json() : *it;
}

// Why the value is not a list of {"folder": text, "entry": forum entry}, or none when it is.
std::optional<std::string> check_scan_picks(Json const& value)
{
    if (!value.is_array())
        return std::string("expected an array");
    for (auto const& pick : value) {
        if (!pick.is_object())
            return std::string("each pick must be an object");
        auto folder = pick.find("folder");
        if (folder == pick.end() || !folder->is_string())
            return std::string("\"folder\" must be a text");
        auto entry = pick.find("entry");
        if (entry == pick.end())
            return std::string("missing field \"entry\"");
        if (auto read = deserialize_feed_entry(*entry); !read)
            return "\"entry\": " + read.error();
    }
    return std::nullopt;
}

// The sentence refusing a well-formed argument whose texts are too long to keep, or none.
std::optional<std::string> size_refusal(ArgSpec spec, Json const& value)
{
    // This runs only after refusal_reason accepted the value. That is why the FeedEntry and
    // ScanPicks branches dereference the parsed entry and call at() unchecked.
    switch (spec.kind) {
    case ArgKind::Text:
    case ArgKind::OptionalText:
        if (value.is_string())
            return text_argument_too_long(spec.key, value.get_ref<std::string const&>());
        return std::nullopt;
    case ArgKind::FeedEntry:
        return feed_entry_too_long(*deserialize_feed_entry(value));
    case ArgKind::ScanPicks:
        for (auto const& pick : value) {
            if (auto refusal = text_argument_too_long("folder", pick.at("folder").get_ref<std::string const&>()))
                return refusal;
            if (auto refusal = feed_entry_too_long(*deserialize_feed_entry(pick.at("entry"))))
                return refusal;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
    return std::nullopt;
}

bool is_optional(ArgKind kind)
{
    return kind == ArgKind::OptionalText || kind == ArgKind::OptionalFlag;
}

// Why the value can't be read as that kind, or none when it can.
std::optional<std::string> refusal_reason(ArgKind kind, Json const& value)
{
    // For Rating, 300 passes json_unsigned but exceeds 255 and is refused; -1 fails json_unsigned
    // itself.
    switch (kind) {
    case ArgKind::Id:
    case ArgKind::Index:
        if (json_unsigned(value))
            return std::nullopt;
        return "expected a whole number from 0 to 18446744073709551615";
    case ArgKind::Rating: {
        auto number = json_unsigned(value);
        if (number && *number <= std::numeric_limits<std::uint8_t>::max())
            return std::nullopt;
        return "expected a whole number from 0 to 255";
    }
    case ArgKind::Text:
    case ArgKind::OptionalText:
        if (value.is_string())
            return std::nullopt;
        return "expected a text";
    case ArgKind::Flag:
    case ArgKind::OptionalFlag:
        if (value.is_boolean())
            return std::nullopt;
        return "expected true or false";
    case ArgKind::FeedEntry:
        if (auto read = deserialize_feed_entry(value); !read)
            return "expected a forum entry: " + read.error();
        return std::nullopt;
    case ArgKind::ScanPicks:
        if (auto problem = check_scan_picks(value))
            return "expected a list of picks: " + *problem;
        return std::nullopt;
    }
    // Reached only for a kind value outside the listed enumerators.
    return "unknown argument kind";
}

}

std::optional<std::uint64_t> json_unsigned(Json const& value)
{
    // nlohmann keeps unsigned and signed integers apart, so both are accepted when not negative.
    // For example, -5 and a float such as 7.0 both give none.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        if (number >= 0)
            return static_cast<std::uint64_t>(number);
    }
    return std::nullopt;
}

std::optional<std::string> check_argument(std::string_view command, ArgSpec spec, Json const& args)
{
    auto const& value = lookup(args, spec.key);
    std::optional<std::string> reason;
    // Null covers both an absent key and an explicit JSON null, so an explicit null counts as
    // missing for required kinds.
    if (value.is_null()) {
        if (is_optional(spec.kind))
            return std::nullopt;
        reason = "it is missing";
    } else {
        reason = refusal_reason(spec.kind, value);
    }
    if (!reason)
        return size_refusal(spec, value);
    // For a Rating key "rating" given 300, this gives: invalid argument "rating" for command
    // <name>: expected a whole number from 0 to 255.
    return "invalid argument \"" + std::string(spec.key) + "\" for command " + std::string(command) + ": " + *reason;
}

std::expected<void, std::string> check_arguments(std::string_view command, std::span<ArgSpec const> specs, Json const& args)
{
    for (auto const& spec : specs) {
        if (auto refusal = check_argument(command, spec, args))
            return std::unexpected(std::move(*refusal));
    }
    return {};
}

Json const& Arguments::value(std::string_view key) const
{
    return lookup(m_args, key);
}

std::int64_t Arguments::id(std::string_view key) const
{
    // The conversion to signed is modular, so 18446744073709551615 reads as -1.
    return static_cast<std::int64_t>(*json_unsigned(value(key)));
}

std::uint64_t Arguments::index(std::string_view key) const
{
    return *json_unsigned(value(key));
}

std::string Arguments::text(std::string_view key) const
{
    return value(key).get<std::string>();
}

std::optional<std::string> Arguments::optional_text(std::string_view key) const
{
    auto const& text = value(key);
    // Null here means absent or explicit null; anything else was checked to be a string.
    if (text.is_null())
        return std::nullopt;
    return text.get<std::string>();
}

bool Arguments::flag(std::string_view key) const
{
    auto const& flag = value(key);
    // A missing or null flag reads as false, which gives OptionalFlag its default.
    return flag.is_boolean() && flag.get<bool>();
}

std::uint8_t Arguments::rating(std::string_view key) const
{
    // The narrowing is exact because the check limited Rating to 0..255.
    return static_cast<std::uint8_t>(*json_unsigned(value(key)));
}

Json const& Arguments::json(std::string_view key) const
{
    return value(key);
}

}
