#pragma once

// Reading the process environment: a variable's value, or none when it is not set.

#include <cstdlib>
#include <optional>
#include <string>

namespace veskaro {

[[nodiscard]] inline std::optional<std::string> environment_value(char const* name)
{
    if (auto const* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

}
