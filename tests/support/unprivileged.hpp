#pragma once

// Runs a check in a child process that is not root, so that a file's permissions hold when the
// tests themselves run as root (as in CI): root reads every file, an ordinary user does not.
// Run as root, the child drops to the user "nobody"; the folders the check uses are handed to that
// user first with hand_over. The check returns a text, which the parent gets back to assert on.

#include <cerrno>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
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

// The check's text, or why it could not run as an unprivileged user.
inline std::expected<std::string, std::string> run_unprivileged(std::function<std::string()> const& check)
{
    auto const user = unprivileged_user();
    if (!user)
        return std::unexpected("root has no user \"nobody\" to run the check as");
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0)
        return std::unexpected("pipe failed");
    pid_t const child = ::fork();
    if (child < 0)
        return std::unexpected("fork failed");
    if (child == 0) {
        ::close(pipe_ends[0]);
        if (*user && (::setgroups(0, nullptr) != 0 || ::setgid((*user)->gid) != 0 || ::setuid((*user)->uid) != 0))
            ::_exit(3);
        std::string const text = check();
        std::size_t written = 0;
        while (written < text.size()) {
            auto const n = ::write(pipe_ends[1], text.data() + written, text.size() - written);
            if (n <= 0)
                ::_exit(4);
            written += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::string text;
    char buffer[4096];
    for (;;) {
        auto const n = ::read(pipe_ends[0], buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(pipe_ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::unexpected("the unprivileged check ended with status " + std::to_string(status));
    return text;
}

}
