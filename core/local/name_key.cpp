/*
 * Builds a name's comparison key from its decoded code points, keeping only letters and digits and
 * lower-casing them.
 */
#include "core/local/name_key.hpp"

#include "core/local/char_class.hpp"

namespace veskaro {

std::string name_key(std::string_view text)
{
    std::string key;
    key.reserve(text.size());
    for (char32_t const c : local::code_points(text)) {
        if (local::is_alphanumeric(c))
            local::append_lower_case(key, c);
    }
    return key;
}

}
