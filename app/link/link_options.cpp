#include "app/link/link_options.hpp"

#include "app/await.hpp"
#include "app/games/adding.hpp"

#include <system_error>

namespace veskaro {

std::expected<LinkAddResult, std::string> link_add_by_link(App& app, std::string const& input)
{
    // Routes run on a blocking worker, so the forum work can be driven to its end right here.
    auto added = run_to_end(add_by_link(app, input));
    if (!added)
        return std::unexpected(std::move(added.error()));
    return LinkAddResult { std::move(added->card), added->added };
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
