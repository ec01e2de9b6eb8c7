#pragma once

// A small file system for a test that must see a disk run full, mounted over a folder for one
// child process (run_in_child) and gone when it ends: the mount lives in a mount namespace of the
// child's own. Root makes one directly; another user makes one inside a user namespace of its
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

// Mounts a memory file system of `size` (as tmpfs takes it: "2m") over the folder, for the calling
// process alone. Call it only in a child process: it moves that process into namespaces of its own.
inline std::expected<void, std::string> mount_small_disk(std::filesystem::path const& folder, std::string const& size)
{
    auto const failed = [](std::string const& what) {
        return std::unexpected("no small disk for this test (" + what + ": " + std::strerror(errno) + ")");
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
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
        return failed("mount tmpfs");
    return {};
}

}
