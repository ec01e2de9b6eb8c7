#include "core/local/version_in_name.hpp"

#include "core/local/char_class.hpp"

#include <re2/re2.h>

#include <algorithm>

namespace veskaro {

re2::RE2 const& version_in_name_regex()
{
    // "\s" and "\d" mean Unicode white space and digits, as in every pattern over text.
    static re2::RE2 const pattern(
        local::unicode_classes(R"((?i)(?:^|[\s_\-(\[])v?(\d+(?:[._]\d+){1,4}[a-z]?)(?:$|[\s_\-)\]]))"));
    return pattern;
}

std::optional<std::string> version_in_name(std::string_view name)
{
    std::string version;
    if (!re2::RE2::PartialMatch(name, version_in_name_regex(), &version))
        return std::nullopt;
    std::ranges::replace(version, '_', '.');
    return version;
}

}
