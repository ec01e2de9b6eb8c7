/*
 * Supplies the defaults that LinkOptions uses: the program's add operation, the folder of the
 * running executable, and the port read from text.
 */
#include "app/link/link_options.hpp"

#include "app/games/adding.hpp"

#include <charconv>
#include <system_error>

namespace veskaro {

asio::awaitable<std::expected<AddResult, std::string>> link_add_by_link(App& app, std::string input)
{
    co_return co_await add_by_link(app, std::move(input));
}

std::optional<std::filesystem::path> program_resource_folder()
{
    std::error_code error;
    // /proc/self/exe names the running executable on Linux; an unreadable link answers none.
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.has_parent_path())
        return std::nullopt;
    return program.parent_path();
}

std::uint16_t link_port_from(std::optional<std::string> const& value)
{
    if (!value)
        return LINK_PORT;
    unsigned port = 0;
    auto const* end = value->data() + value->size();
    // The whole text must be a number. "9000" gives 9000, while "8080x", empty text, "-1", 80 or
    // 70000 fall back to LINK_PORT.
    auto const [stop, error] = std::from_chars(value->data(), end, port);
    if (error != std::errc {} || stop != end || port < 1024 || port > 65535)
        return LINK_PORT;
    return static_cast<std::uint16_t>(port);
}

}
