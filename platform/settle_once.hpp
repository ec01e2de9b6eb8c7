#pragma once

// A command's reply that settles exactly once, whoever holds it: the first answer is taken and
// any later one ignored, and when every copy is dropped unanswered the reply settles with the
// message that says so. The page's message replies and its library requests both go through it.

#include <string_view>

#include "platform/platform.hpp"

namespace veskaro::platform {

// What the page reads when a command dropped its reply without answering.
inline constexpr std::string_view unanswered_text = "The command ended without an answer.";

// A Reply that hands the first answer to `settle`, on the answering thread.
Reply settle_once(std::function<void(CommandResult)> settle);

}
