#pragma once

// The store's one JSON string escaping, shared by the labels column and the game cards.

#include <string>
#include <string_view>

namespace veskaro {

// Appends `text` as a JSON string: the quotation mark and the backslash escaped, control
// characters below U+0020 as \b, \t, \n, \f, \r or \u00xx (lower-case hex), all else unchanged.
void append_json_string(std::string& out, std::string_view text);

}
