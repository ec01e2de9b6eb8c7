#pragma once

// The named arguments of a command: their kinds, the check that refuses a missing or mistyped
// argument before any command body runs, and typed reads of arguments that passed the check.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veskaro {

enum class ArgKind : std::uint8_t {
    Id,           // an unsigned 64-bit JSON integer; the thread id
    Text,         // a JSON string
    OptionalText, // a JSON string; absent or null is none
    Flag,         // true or false
    OptionalFlag, // true or false; absent or null reads as false
    Rating,       // a JSON integer from 0 to 255
    Index,        // an unsigned 64-bit JSON integer
    FeedEntry,    // a forum entry object
    ScanPicks,    // an array of {"folder": text, "entry": forum entry}
};

struct ArgSpec {
    std::string_view key;
    ArgKind kind;
};

// The refusal of one argument, naming its key and the command; none when it is acceptable.
[[nodiscard]] std::optional<std::string> check_argument(std::string_view command, ArgSpec spec, nlohmann::ordered_json const& args);

// Checks the arguments in order; the first refusal ends the check.
[[nodiscard]] std::expected<void, std::string> check_arguments(std::string_view command, std::span<ArgSpec const> specs,
    nlohmann::ordered_json const& args);

// An unsigned 64-bit integer written without fraction or exponent, or none.
[[nodiscard]] std::optional<std::uint64_t> json_unsigned(nlohmann::ordered_json const& value);

// Reads arguments that `check_arguments` accepted; reading an unchecked one is a bug.
class Arguments {
public:
    explicit Arguments(nlohmann::ordered_json const& args)
        : m_args(args)
    {
    }

    // The thread id, bound to the store as its signed 64-bit form.
    [[nodiscard]] std::int64_t id(std::string_view key = "id") const;
    [[nodiscard]] std::uint64_t index(std::string_view key) const;
    [[nodiscard]] std::string text(std::string_view key) const;
    [[nodiscard]] std::optional<std::string> optional_text(std::string_view key) const;
    [[nodiscard]] bool flag(std::string_view key) const;
    [[nodiscard]] std::uint8_t rating(std::string_view key) const;
    // The raw JSON of a structured argument.
    [[nodiscard]] nlohmann::ordered_json const& json(std::string_view key) const;

private:
    // The value under the key; null when absent.
    [[nodiscard]] nlohmann::ordered_json const& value(std::string_view key) const;

    nlohmann::ordered_json const& m_args;
};

}
