#pragma once

// Runs a check in a forked child process, for what must not touch the test process itself: a
// change of user, a file system mounted for one test. The check answers a text for the parent to
// assert on, or the reason it could not run. A child that ends any other way (a crash, a
// sanitizer's abort, a kill) is a failure that says how it ended, never a text.

#include <cerrno>
#include <csignal>
#include <cstring>
#include <expected>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace veskaro::testing {

// How a child process ended, from waitpid's status.
inline std::string how_it_ended(int status)
{
    if (WIFSIGNALED(status))
        return "was killed by signal " + std::to_string(WTERMSIG(status)) + " (" + ::strsignal(WTERMSIG(status)) + ")";
    if (WIFEXITED(status))
        return "exited with code " + std::to_string(WEXITSTATUS(status));
    return "ended with status " + std::to_string(status);
}

inline std::expected<std::string, std::string> run_in_child(std::function<std::expected<std::string, std::string>()> const& check)
{
    // Exit codes of a child that ran the check to its end: with its text, or with its reason.
    constexpr int answered = 0;
    constexpr int refused = 3;
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0)
        return std::unexpected(std::string("pipe failed: ") + std::strerror(errno));
    pid_t const child = ::fork();
    if (child < 0)
        return std::unexpected(std::string("fork failed: ") + std::strerror(errno));
    if (child == 0) {
        ::close(pipe_ends[0]);
        auto const result = check();
        std::string const& text = result ? *result : result.error();
        std::size_t written = 0;
        while (written < text.size()) {
            auto const n = ::write(pipe_ends[1], text.data() + written, text.size() - written);
            if (n <= 0)
                ::_exit(4);
            written += static_cast<std::size_t>(n);
        }
        ::_exit(result ? answered : refused);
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
    if (WIFEXITED(status) && WEXITSTATUS(status) == answered)
        return text;
    if (WIFEXITED(status) && WEXITSTATUS(status) == refused)
        return std::unexpected(text);
    return std::unexpected("the check's child process " + how_it_ended(status) + (text.empty() ? "" : " after writing: " + text));
}

}
