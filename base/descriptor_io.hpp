#pragma once

// Moving bytes through file descriptors whole: the system may take less than it was given, or be
// interrupted by a signal, and every caller wants all of it or a failure.

#include <cstddef>
#include <expected>
#include <functional>
#include <string_view>
#include <system_error>

namespace veskaro {

// Writes all of `data` to the file.
[[nodiscard]] std::expected<void, std::error_code> write_all(int fd, std::string_view data);

// Writes all of `data` to a connected socket. A peer that has gone is a failure, never a SIGPIPE
// that ends the program.
[[nodiscard]] std::expected<void, std::error_code> send_all(int fd, std::string_view data);

// Copies everything from one open file to another, each from its current position, in chunks of
// at most `chunk` bytes, asking `stopped` (when given) before each: a copy that it stops fails
// with `operation_canceled`, what it wrote so far left in `out`.
[[nodiscard]] std::expected<void, std::error_code> copy_all(int in, int out, std::size_t chunk = std::size_t(1) << 30,
    std::function<bool()> const& stopped = {});

}
