#include "app/messages.hpp"

namespace veskaro {

std::string db_error_text(std::string_view failure)
{
    return "library database: " + std::string(failure);
}

std::string not_in_library()
{
    return "That game isn't in your library.";
}

std::string error_text(std::string_view handler_error)
{
    return std::string(handler_error);
}

}
