#include "core/saves/vault_error.hpp"

namespace veskaro {

std::string error_with_cause(std::string_view message, std::error_code const& cause)
{
    std::string text(message);
    text += ": ";
    text += cause.message();
    // On POSIX the file-system library reports errno values in either category.
    if (cause.category() == std::system_category() || cause.category() == std::generic_category())
        text += " (os error " + std::to_string(cause.value()) + ")";
    return text;
}

}
