#pragma once

// A start that waits for a Veskaro that is closing says so once the wait has lasted a moment: one
// line on standard error and, when the display can be opened, a small window that names what the
// closing program still finishes, with a button that stops waiting. A quick handover shows nothing.

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

#include "platform/single_instance.hpp"

namespace veskaro::platform {

inline constexpr char const* start_wait_title = "Waiting for Veskaro";
inline constexpr char const* start_wait_text = "Waiting for Veskaro to close…";
inline constexpr char const* start_wait_button = "Stop waiting";

// The sentence that names what the closing program still finishes ("restoring saves").
std::string start_wait_detail(std::string const& finishing);

// Claims the folder as claim_instance does, on a thread of its own, while this thread tells a wait
// for an ending holder that lasts past `quiet`. GTK is set up (with the program's arguments) only
// when the window is to show. The answer's `stopped` is set when the user stopped waiting; the
// window is gone by the time this returns.
std::expected<InstanceClaim, std::string> claim_instance_telling_wait(std::filesystem::path const& folder, Handover const& mine,
    int& argc, char**& argv, std::chrono::milliseconds quiet = std::chrono::seconds(1));

}
