#pragma once

// The store's one JSON string escaping, shared by the labels column and the game cards.

#include <span>
#include <string>
#include <string_view>

namespace veskaro {

// Appends `text` as a JSON string: the quotation mark and the backslash escaped, control
// characters below U+0020 as \b, \t, \n, \f, \r or \u00xx (lower-case hex), all else unchanged,
// except that bytes which are no UTF-8 are decoded as text::lossy_utf8 does: the result is always
// valid UTF-8.
void append_json_string(std::string& out, std::string_view text);

// Appends the texts as a compact JSON array of strings, "[]" when there are none.
void append_json_strings(std::string& out, std::span<std::string const> texts);

}
