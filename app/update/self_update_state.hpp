#pragma once

// The self-update's shared state: the update waiting to be installed and the phase the page
// follows. The two locks are never held together.

#include "app/locked.hpp"

#include <core/update/config.hpp>
#include <core/update/feed.hpp>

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
    std::string version;                 // Downloading, Ready
    std::optional<std::uint8_t> percent; // Downloading: none until the size is known
    std::optional<std::string> notes;    // Ready
    std::string error;                   // Failed

    [[nodiscard]] static UpdatePhase checking() { return { .state = State::Checking }; }
    [[nodiscard]] static UpdatePhase latest() { return { .state = State::Latest }; }
    [[nodiscard]] static UpdatePhase downloading(std::string version, std::optional<std::uint8_t> percent)
    {
        return { .state = State::Downloading, .version = std::move(version), .percent = percent };
    }
    [[nodiscard]] static UpdatePhase ready(std::string version, std::optional<std::string> notes)
    {
        return { .state = State::Ready, .version = std::move(version), .notes = std::move(notes) };
    }
    [[nodiscard]] static UpdatePhase failed(std::string error) { return { .state = State::Failed, .error = std::move(error) }; }

    friend bool operator==(UpdatePhase const&, UpdatePhase const&) = default;
};

// A downloaded and verified update: the feed's release (what the install needs, its signature
// included) with the installer's bytes, kept in memory only.
struct PendingUpdate {
    Release release;
    std::vector<std::uint8_t> installer;
};

struct SelfUpdateState {
    // Set once before set-up and read without a lock.
    UpdaterConfig updater;
    Locked<std::optional<PendingUpdate>> update;
    Locked<UpdatePhase> phase;
    // Set while a self-update check runs.
    std::atomic<bool> busy { false };
};

}
