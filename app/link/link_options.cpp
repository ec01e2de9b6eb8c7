#include "app/link/link_options.hpp"

#include "app/messages.hpp"

#include <system_error>

namespace veskaro {

std::expected<LinkAddResult, std::string> link_add_by_link(App&, std::string const&)
{
    // Adding a game by its link is not part of this build yet; the page's add dialog answers the same.
    return std::unexpected(std::string(NOT_AVAILABLE_TEXT));
}

std::optional<std::filesystem::path> program_resource_folder()
{
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.has_parent_path())
        return std::nullopt;
    return program.parent_path();
}

}
