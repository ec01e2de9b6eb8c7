#include "core/store/labels.hpp"

#include "core/store/json_text.hpp"
#include "core/text/strict_json.hpp"
#include "core/text/unicode.hpp"

#include <optional>

namespace veskaro {

namespace {

// Reads the common form of the labels text, an array of plain printable ASCII strings, without a
// JSON parser; anything else (escapes, other characters, bad syntax) answers none for the parser.
std::optional<std::vector<std::string>> parse_plain_labels(std::string_view text)
{
    auto const skip_space = [&] {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
            text.remove_prefix(1);
    };
    auto const take = [&](char c) {
        if (text.empty() || text.front() != c)
            return false;
        text.remove_prefix(1);
        skip_space();
        return true;
    };

    std::vector<std::string> labels;
    skip_space();
    if (!take('['))
        return std::nullopt;
    if (!take(']')) {
        while (true) {
            if (text.empty() || text.front() != '"')
                return std::nullopt;
            std::size_t end = 1;
            while (end < text.size() && text[end] != '"') {
                auto const c = static_cast<unsigned char>(text[end]);
                if (c < 0x20 || c >= 0x7F || c == '\\')
                    return std::nullopt;
                ++end;
            }
            if (end == text.size())
                return std::nullopt;
            labels.emplace_back(text.substr(1, end - 1));
            text.remove_prefix(end + 1);
            skip_space();
            if (take(']'))
                break;
            if (!take(','))
                return std::nullopt;
        }
    }
    if (!text.empty())
        return std::nullopt;
    return labels;
}

// The stored labels text as a list; anything but a JSON array of strings gives no labels.
std::vector<std::string> parse_labels_slowly(std::string_view stored)
{
    // Read strictly: nlohmann alone would skip a leading byte-order mark and stop at a zero byte,
    // taking "[\"a\"]" followed by a zero byte and more text for a good array.
    std::vector<std::string> labels;
    auto const parsed = parse_strict_json(stored);
    if (!parsed || !parsed->is_array())
        return labels;
    labels.reserve(parsed->items.size());
    for (auto const& element : parsed->items) {
        if (element.kind != JsonNode::Kind::String)
            return {};
        labels.push_back(element.text);
    }
    return labels;
}


// Whether the text is already the compact array labels_json writes, of printable ASCII strings
// without escapes, so it can be sent as it is.
bool is_plain_compact(std::string_view text)
{
    if (text.size() < 2 || text.front() != '[' || text.back() != ']')
        return false;
    if (text.size() == 2)
        return true;
    bool in_string = false;
    char previous = '[';
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        char const c = text[i];
        auto const byte = static_cast<unsigned char>(c);
        if (in_string) {
            if (byte < 0x20 || byte >= 0x7F || c == '\\')
                return false;
            if (c == '"')
                in_string = false;
        } else {
            // Between strings only a comma may stand, and every string follows "[" or ",".
            if (c == '"' ? (previous != '[' && previous != ',') : (c != ',' || previous != '"'))
                return false;
            in_string = c == '"';
        }
        previous = c;
    }
    return !in_string && previous == '"';
}

}

std::vector<std::string> parse_labels(std::string_view stored)
{
    if (auto plain = parse_plain_labels(stored))
        return std::move(*plain);
    return parse_labels_slowly(text::lossy_utf8(stored));
}

void append_labels_json(std::string& out, std::string_view stored)
{
    if (is_plain_compact(stored)) {
        out.append(stored);
        return;
    }
    append_json_strings(out, parse_labels(stored));
}

}
