#pragma once

// Comparison keys of game names: two names that differ only in punctuation, spacing or letter
// case have the same key.

#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace veskaro {

// The alphabetic and numeric characters of the text (Unicode classes), each lower-cased fully,
// joined: "Summer's Day: Ep. 2" gives "summersdayep2". Invalid UTF-8 is decoded lossily first.
[[nodiscard]] std::string name_key(std::string_view text);

// Draws keys one at a time: answers the key of the next text whose key is at least 3 bytes long
// and leaves `it` after that text, passing over texts with shorter keys; none when used up.
template<std::input_iterator It, std::sentinel_for<It> End>
[[nodiscard]] std::optional<std::string> first_usable_name_key(It& it, End end)
{
    while (it != end) {
        auto key = name_key(std::string_view(*it));
        ++it;
        if (key.size() >= 3)
            return key;
    }
    return std::nullopt;
}

}
