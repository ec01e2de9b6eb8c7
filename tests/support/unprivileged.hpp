#pragma once

// Runs a check in a child process that is not root, so that a file's permissions hold when the
// tests themselves run as root (as in CI): root reads every file, an ordinary user does not.
// Run as root, the child drops to the user "nobody"; the folders the check uses are handed to that
// user first with hand_over. The check returns a text, which the parent gets back to assert on.

#include "support/child_process.hpp"

#include <cerrno>
#include <cstring>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/types.h>
#include <grp.h>
#include <unistd.h>

namespace veskaro::testing {

struct UnprivilegedUser {
    uid_t uid;
    gid_t gid;
};

// The user the child runs as: none to change to when the tests are not root, nullopt when root
// has no such user to drop to.
inline std::optional<std::optional<UnprivilegedUser>> unprivileged_user()
{
    if (::geteuid() != 0)
        return std::optional<UnprivilegedUser> {};
    passwd const* user = ::getpwnam("nobody");
    if (user == nullptr || user->pw_uid == 0)
        return std::nullopt;
    return std::optional<UnprivilegedUser> { UnprivilegedUser { user->pw_uid, user->pw_gid } };
}

// Gives a folder and everything in it to the unprivileged user, so that its checks can reach them.
inline void hand_over(std::filesystem::path const& root)
{
    auto const user = unprivileged_user();
    if (!user || !*user)
        return;
    namespace fs = std::filesystem;
    auto give = [&](fs::path const& path) { (void)::lchown(path.c_str(), (*user)->uid, (*user)->gid); };
    give(root);
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator(); it.increment(error))
        give(it->path());
}

// Why no check can run as an unprivileged user here: only when the tests run as root and root
// has no user "nobody" to drop to. A test skips then, saying so, and on no other account.
inline std::optional<std::string> no_unprivileged_user()
{
    if (unprivileged_user())
        return std::nullopt;
    return "root has no user \"nobody\" to run the check as";
}

// The check's text. Anything that keeps it from answering (no user to drop to, a failed change of
// user, a crash) is a failure with its reason; callers ask no_unprivileged_user first.
inline std::expected<std::string, std::string> run_unprivileged(std::function<std::string()> const& check)
{
    auto const user = unprivileged_user();
    if (!user)
        return std::unexpected(*no_unprivileged_user());
    return run_in_child([&]() -> std::expected<std::string, std::string> {
        if (*user && (::setgroups(0, nullptr) != 0 || ::setgid((*user)->gid) != 0 || ::setuid((*user)->uid) != 0))
            return std::unexpected(std::string("couldn't become the user \"nobody\": ") + std::strerror(errno));
        return check();
    });
}

}
