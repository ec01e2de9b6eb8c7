/*
 * Reads a whole regular file up to a byte limit. O_NONBLOCK keeps the open from hanging on a FIFO
 * before fstat rules it out. The size is checked from fstat and again while reading, so a file
 * that grows past the limit after fstat still gives none.
 */
#include "base/small_file.hpp"

#include "base/descriptor.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veskaro {

std::optional<std::string> read_small_file(std::filesystem::path const& file, std::size_t limit)
{
    Descriptor in(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status {};
    if (in.get() < 0 || ::fstat(in.get(), &status) != 0 || !S_ISREG(status.st_mode) || static_cast<std::size_t>(status.st_size) > limit)
        return std::nullopt;
    std::string text;
    char buffer[8192];
    for (;;) {
        auto got = ::read(in.get(), buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || text.size() + static_cast<std::size_t>(got) > limit)
            return std::nullopt;
        if (got == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

}
