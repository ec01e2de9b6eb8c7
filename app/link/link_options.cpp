#include "app/link/link_options.hpp"

#include "app/games/adding.hpp"

#include <system_error>

namespace veskaro {

asio::awaitable<std::expected<AddResult, std::string>> link_add_by_link(App& app, std::string input)
{
    co_return co_await add_by_link(app, std::move(input));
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
