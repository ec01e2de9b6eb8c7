/*
 * Writes and copies bytes through descriptors until all of them are through. write_all and
 * send_all pass a plain write, or a send with MSG_NOSIGNAL, to one retry loop, put_all, which
 * retries on EINTR and fails on an error or on a count of zero. copy_all has the kernel move the
 * data with copy_file_range. It hands over to copy_by_reading, which writes each buffer through
 * write_all, only when its first call reports that this pair of files can't be copied so. Both
 * copy loops ask the stop callback before each chunk.
 */
#include "base/descriptor_io.hpp"

#include <algorithm>
#include <cerrno>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace veskaro {

namespace {

std::error_code last_error()
{
    return std::error_code(errno, std::generic_category());
}

// Calls `put` until it has taken all of `data`.
template<typename Put>
std::expected<void, std::error_code> put_all(std::string_view data, Put&& put)
{
    while (!data.empty()) {
        ssize_t const written = put(data);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return std::unexpected(last_error());
        // Nothing taken and no reason given: carrying on would never end.
        if (written == 0)
            return std::unexpected(std::make_error_code(std::errc::io_error));
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

bool stop_asked(std::function<bool()> const& stopped)
{
    return stopped && stopped();
}

std::expected<void, std::error_code> copy_by_reading(int in, int out, std::size_t chunk, std::function<bool()> const& stopped)
{
    // The buffer is capped at 1 MiB whatever `chunk` asks, so the default chunk of 1 GiB is read
    // in pieces of 1,048,576 bytes.
    std::string buffer(std::min<std::size_t>(chunk, 1 << 20), '\0');
    while (true) {
        if (stop_asked(stopped))
            return std::unexpected(std::make_error_code(std::errc::operation_canceled));
        ssize_t const count = ::read(in, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::unexpected(last_error());
        // A read of zero is the end of the input, so the copy is complete.
        if (count == 0)
            return {};
        if (auto written = write_all(out, std::string_view(buffer.data(), static_cast<std::size_t>(count))); !written)
            return written;
    }
}

}

std::expected<void, std::error_code> write_all(int fd, std::string_view data)
{
    return put_all(data, [fd](std::string_view rest) { return ::write(fd, rest.data(), rest.size()); });
}

std::expected<void, std::error_code> send_all(int fd, std::string_view data)
{
    return put_all(data, [fd](std::string_view rest) { return ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL); });
}

// The kernel copies without the data passing through this process, which keeps a large copy as
// fast as `cp`; file systems that cannot do so fall back to reading and writing.
std::expected<void, std::error_code> copy_all(int in, int out, std::size_t chunk, std::function<bool()> const& stopped)
{
    // Stays true only until the kernel has copied some bytes; after that the "unsupported" errors
    // are returned as failures, so a fallback never starts partway through a copy.
    bool first = true;
    while (true) {
        if (stop_asked(stopped))
            return std::unexpected(std::make_error_code(std::errc::operation_canceled));
        // Null offsets make both files advance from their current positions, which is where
        // copy_by_reading then carries on.
        ssize_t const count = ::copy_file_range(in, nullptr, out, nullptr, chunk, 0);
        if (count > 0) {
            first = false;
            continue;
        }
        // Zero means the input is at its end.
        if (count == 0)
            return {};
        if (errno == EINTR)
            continue;
        bool const unsupported = errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM;
        if (first && unsupported)
            return copy_by_reading(in, out, chunk, stopped);
        return std::unexpected(last_error());
    }
}

}
