#pragma once

// Writing into folders without ever following a symbolic link below a trusted starting folder.
// A game's folder comes from a download: a link planted in it must not let a restore write
// somewhere else on the disk.

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace veskaro {

// An open folder or file, closed when it ends.
class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    OwnedDescriptor(OwnedDescriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept;
    ~OwnedDescriptor();

    [[nodiscard]] int get() const { return m_fd; }
    // Closes now, so that a failure of the last write-back is seen.
    [[nodiscard]] bool close();

private:
    int m_fd;
};

// Opens `below` inside `anchor`. The anchor itself is taken as it is (links followed) and made
// with its missing parents; every component of `below` is opened without following a link and
// made one by one when missing, so a link anywhere below the anchor is refused.
[[nodiscard]] std::expected<OwnedDescriptor, std::error_code> open_folder_below(std::filesystem::path const& anchor,
    std::filesystem::path const& below);

// Copies the regular file `from` into the open folder as `name`, replacing a regular file of that
// name. A link or anything other than a regular file in its place is refused. The copy is written
// under a temporary name and renamed into place, so it never writes through a hard link and a
// failed copy leaves the old file whole.
[[nodiscard]] std::expected<void, std::error_code> copy_into_folder(std::filesystem::path const& from, int folder,
    std::string const& name);

}
