#pragma once

// What the browser link takes from outside: its port, its deadlines, where the extension's files
// ship and how a thread is added. Production values by default; tests pass a free port, short
// deadlines and stand-ins.

#include "app/games/add_result.hpp"
#include "app/link/request_reader.hpp"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace veskaro {

struct App;

// Adds the thread that the text names; fails with a message for the user. A coroutine on the
// runtime: it awaits the forum and never blocks the thread it runs on.
using AddByLink = std::function<asio::awaitable<std::expected<AddResult, std::string>>(App& app, std::string input)>;

// The program's own add-by-link operation, as the page's add dialog uses it.
[[nodiscard]] asio::awaitable<std::expected<AddResult, std::string>> link_add_by_link(App& app, std::string input);

// The folder holding the running program, where its resource files ship; none when the system
// can't tell.
[[nodiscard]] std::optional<std::filesystem::path> program_resource_folder();

// The port VESKARO_LINK_PORT names when it is a whole number from 1024 to 65535; otherwise the
// extension's own port. Only tests set it, so that programs started side by side don't share one.
[[nodiscard]] std::uint16_t link_port_from(std::optional<std::string> const& value);

struct LinkOptions {
    std::uint16_t port = LINK_PORT;
    // Each single read of a request.
    std::chrono::milliseconds read_deadline { 5000 };
    // The whole request from its connection's accept, and again the writing of the answer: a peer
    // that trickles bytes can't hold a connection for long.
    std::chrono::milliseconds request_deadline { 10000 };
    // Connections open at once. When a new one comes with all taken, the oldest connection still
    // reading its request is dropped; only when every one runs a route do new ones wait.
    std::size_t max_connections = 1024;
    std::optional<std::filesystem::path> resource_folder = program_resource_folder();
    AddByLink add_by_link = link_add_by_link;
};

}
