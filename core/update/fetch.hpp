#pragma once

// One GET over libcurl for the self-updater: the release feed and the installer. The body arrives
// chunk by chunk, each handed to a callback with the size the server announced, so a download can
// show its progress. Only a success status (2xx) delivers a body.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace veskaro {

struct FetchRequest {
    std::string url;
    std::string user_agent;
    std::chrono::milliseconds timeout { 120'000 }; // for the whole request
    std::size_t body_limit = 0;
    bool allow_http = false; // plain http besides https, for a loopback test feed
    // When it becomes true the transfer stops with a failure (the program is ending).
    std::atomic<bool> const* stop = nullptr;
};

struct FetchFailure {
    enum class Kind : std::uint8_t {
        Transport, // no connection, a time-out, a broken or stopped transfer
        Status,    // the server answered with a status other than 2xx
        TooLarge,  // the body passed the request's limit
    };
    Kind kind = Kind::Transport;
    long status = 0;
    std::string description;
};

// Called for every chunk of the body: its bytes and the body's announced size (none when the
// server announced none).
using ChunkSink = std::function<void(std::span<std::uint8_t const> chunk, std::optional<std::uint64_t> total)>;

// Runs the request on the calling thread and hands the body to `sink`.
[[nodiscard]] std::expected<void, FetchFailure> fetch(FetchRequest const& request, ChunkSink const& sink);

}
