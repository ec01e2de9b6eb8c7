#pragma once

// A disk of its own for a test, over a folder for one child process (run_in_child) and gone when
// it ends: a small one that runs full, or a read-only one. The mount lives in a mount namespace of
// the child's own. Root makes one directly; another user makes one inside a user namespace of its
// own, where the kernel allows that.

#include <cerrno>
#include <cstring>
#include <expected>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace veskaro::testing {

// Moves the calling process into a mount namespace of its own, where its mounts are its alone.
// The failure reads "no <disk> for this test (...)", which callers skip on.
inline std::expected<void, std::string> own_mounts(std::string const& disk)
{
    auto const failed = [&](std::string const& what) {
        return std::unexpected("no " + disk + " for this test (" + what + ": " + std::strerror(errno) + ")");
    };
    if (::geteuid() != 0) {
        auto const uid = ::getuid();
        auto const gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return failed("unshare");
        // Inside, this user is root of the new namespace, which may mount.
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return failed("unshare");
    }
    // Mounts made from here on stay in this namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failed("mount --make-rprivate");
    return {};
}

// Mounts a memory file system of `size` (as tmpfs takes it: "2m") over the folder, for the calling
// process alone. Call it only in a child process: it moves that process into namespaces of its own.
inline std::expected<void, std::string> mount_small_disk(std::filesystem::path const& folder, std::string const& size)
{
    if (auto owned = own_mounts("small disk"); !owned)
        return owned;
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
        return std::unexpected(std::string("no small disk for this test (mount tmpfs: ") + std::strerror(errno) + ")");
    return {};
}

// Makes the folder a read-only disk for the calling process alone: what is in it stays, and no
// one, root included, writes there. Call it only in a child process, as above.
inline std::expected<void, std::string> mount_read_only(std::filesystem::path const& folder)
{
    if (auto owned = own_mounts("read-only disk"); !owned)
        return owned;
    if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0
        || ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return std::unexpected(std::string("no read-only disk for this test (mount: ") + std::strerror(errno) + ")");
    return {};
}

}
