#pragma once

// Unicode character classes and per-character case mapping through ICU's root locale, for the
// name keys and the word splitting of search names.

#include <string>
#include <string_view>
#include <vector>

namespace veskaro::local {

// Alphabetic or numeric (Nd, Nl, No), as a name key keeps them.
[[nodiscard]] bool is_alphanumeric(char32_t code_point);
[[nodiscard]] bool is_upper_case(char32_t code_point);
[[nodiscard]] bool is_lower_case(char32_t code_point);

// Appends the full lower-case mapping of one character on its own (no context, so a final
// sigma stays σ); one character may become several.
void append_lower_case(std::string& out, char32_t code_point);

// Appends one code point as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

// The code points of a text; ill-formed sequences become U+FFFD.
[[nodiscard]] std::vector<char32_t> code_points(std::string_view utf8);

// A pattern written with Unicode-aware classes, made ready for RE2, whose own `\d` and `\s` are
// ASCII only: `\d` becomes any decimal digit (\p{Nd}) and `\s` any White_Space character, inside
// or outside a bracket class. Everything else is copied as it stands.
[[nodiscard]] std::string unicode_classes(std::string_view pattern);

}
