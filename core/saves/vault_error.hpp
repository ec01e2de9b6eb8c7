#pragma once

// The save vault's failure value, and the "message: cause" texts its messages are built from.

#include <string>
#include <string_view>
#include <system_error>

namespace veskaro {

struct VaultError {
    std::string message;
};

// "{message}: {cause}". A cause the operating system reported reads as the system's message
// followed by " (os error N)", so the user sees the same wording for every file failure.
[[nodiscard]] std::string error_with_cause(std::string_view message, std::error_code const& cause);

}
