#pragma once

#include <string_view>

namespace veskaro::platform {

// The user script injected at document start that defines window.veskaroHost.
std::string_view bridge_script();

// Names of the script-message handlers the script posts to.
inline constexpr char const* command_handler_name = "veskaro";
inline constexpr char const* window_handler_name = "veskaroWindow";

}
