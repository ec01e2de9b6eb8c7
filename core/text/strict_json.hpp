#pragma once

// JSON read strictly, for readers that must refuse what nlohmann::json would quietly accept: a
// key written twice in one object (nlohmann keeps only the last), a byte-order mark (it skips one)
// and a zero byte (it takes one for the end of its input).

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veskaro {

// One JSON value as written. An object keeps every member in the order written, repeated keys
// included, so that its reader decides what a repeat means.
struct JsonNode {
    enum class Kind : std::uint8_t { Null, Bool, Signed, Unsigned, Float, String, Array, Object };

    Kind kind = Kind::Null;
    bool boolean = false;
    // The parser gives a non-negative integer as Unsigned and a negative one (or "-0") as Signed.
    std::int64_t signed_value = 0;
    std::uint64_t unsigned_value = 0;
    double float_value = 0;
    std::string text;
    std::vector<JsonNode> items;                            // an array's elements
    std::vector<std::pair<std::string, JsonNode>> members;  // an object's members, in order
    // An array or object nested deeper than the parse kept: only its kind is known.
    bool elided = false;

    [[nodiscard]] bool is_object() const { return kind == Kind::Object; }
    [[nodiscard]] bool is_array() const { return kind == Kind::Array; }
};

struct JsonFault {
    enum class Kind : std::uint8_t { ByteOrderMark, ZeroByte, NotJson };
    Kind kind = Kind::NotJson;
    // For NotJson, the parser's description of the fault; otherwise empty.
    std::string detail;

    bool operator==(JsonFault const&) const = default;
};

// Deep enough for any document this program reads, shallow enough that walking or freeing a
// tree never exhausts the stack, whatever nesting the text has.
inline constexpr std::size_t json_kept_depth = 64;

// Reads exactly one JSON value, with nothing but white space around it. Arrays and objects
// nested in more than `kept_depth` containers are checked but kept elided.
[[nodiscard]] std::expected<JsonNode, JsonFault> parse_strict_json(std::string_view text, std::size_t kept_depth = json_kept_depth);

// The fault as a short phrase: "byte-order mark", "zero byte" or the parser's description.
[[nodiscard]] std::string describe_json_fault(JsonFault const& fault);

// The value of the last member under `key`, the one nlohmann::json would keep; null when the
// node is not an object or has no such member.
[[nodiscard]] JsonNode const* last_member(JsonNode const& object, std::string_view key);

// The node as nlohmann sees it: a repeated key keeps its last value, an elided container is
// empty.
[[nodiscard]] nlohmann::ordered_json to_ordered_json(JsonNode const& node);

}
