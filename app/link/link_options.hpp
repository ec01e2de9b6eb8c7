#pragma once

// What the browser link takes from outside: its port, its deadlines, where the extension's files
// ship and how a thread is added. Production values by default; tests pass a free port, short
// deadlines and stand-ins.

#include "app/link/request_reader.hpp"

#include <core/store/card.hpp>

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

// What adding a thread by its link answers: the game as it now stands, and whether this request
// put it into the library.
struct LinkAddResult {
    GameCard card;
    bool added = false;
};

// Adds the thread that the text names, waiting for it; fails with a message for the user.
// It runs on a blocking worker, never on a runtime thread.
using AddByLink = std::function<std::expected<LinkAddResult, std::string>(App& app, std::string const& input)>;

// The program's own add-by-link operation, as the page's add dialog uses it.
[[nodiscard]] std::expected<LinkAddResult, std::string> link_add_by_link(App& app, std::string const& input);

// The folder holding the running program, where its resource files ship; none when the system
// can't tell.
[[nodiscard]] std::optional<std::filesystem::path> program_resource_folder();

struct LinkOptions {
    std::uint16_t port = LINK_PORT;
    // Each single read of a request.
    std::chrono::milliseconds read_deadline { 5000 };
    // The whole request from its connection's accept, and again the writing of the answer: a peer
    // that trickles bytes can't hold a connection for long.
    std::chrono::milliseconds request_deadline { 10000 };
    // Connections served at once; further ones wait in the listen backlog.
    std::size_t max_connections = 32;
    std::optional<std::filesystem::path> resource_folder = program_resource_folder();
    AddByLink add_by_link = link_add_by_link;
};

}
