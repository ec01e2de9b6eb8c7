#pragma once

// The self-update's shared state: the update waiting to be installed and the phase the page
// follows. The two locks are never held together.

#include "app/locked.hpp"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veskaro {

// Where self-update stands.
struct UpdatePhase {
    enum class State : std::uint8_t {
        Idle,
        Checking,
        Downloading,
        Ready,
        Latest,
        Failed,
    };

    State state = State::Idle;
    std::string version;                // Downloading, Ready
    std::optional<std::uint8_t> percent; // Downloading: none until the size is known
    std::optional<std::string> notes;    // Ready
    std::string error;                   // Failed
};

// A downloaded and verified update, with its installer bytes kept in memory only.
struct PendingUpdate {
    std::string version;
    std::optional<std::string> notes;
    std::vector<std::uint8_t> installer;
};

struct Pending {
    Locked<std::optional<PendingUpdate>> update;
    Locked<UpdatePhase> phase;
    std::atomic<bool> busy { false };
};

}
