/*
 * Starts child processes with posix_spawn. spawn builds a SpawnSetup, lets prepare fill it (signal
 * reset, optional working folder, optional output redirect, closing descriptors from 3 up), builds
 * a null-terminated argv whose first word is the program path, and starts the program with this
 * process's environ, searching PATH or not. wait_for_exit blocks on waitpid until the child ends.
 */
#include "core/util/spawn.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace veskaro::process {

namespace {

// The spawn attributes and file actions, destroyed however spawning ends.
class SpawnSetup {
public:
    SpawnSetup()
    {
        ::posix_spawn_file_actions_init(&m_actions);
        ::posix_spawnattr_init(&m_attributes);
    }
    ~SpawnSetup()
    {
        ::posix_spawn_file_actions_destroy(&m_actions);
        ::posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSetup(SpawnSetup const&) = delete;
    SpawnSetup& operator=(SpawnSetup const&) = delete;

    posix_spawn_file_actions_t* actions() { return &m_actions; }
    posix_spawnattr_t* attributes() { return &m_attributes; }

private:
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
};

// The runtime's threads block every signal; a game started from one must not inherit that.
int reset_signals(posix_spawnattr_t* attributes)
{
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // An empty mask unblocks every signal in the child.
    if (int const error = ::posix_spawnattr_setsigmask(attributes, &none))
        return error;
    // Resetting every signal to its default also undoes signals the parent ignores, since ignored
    // dispositions would otherwise be inherited.
    if (int const error = ::posix_spawnattr_setsigdefault(attributes, &all))
        return error;
    // Without these flags the mask and the defaults set above are not applied.
    return ::posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

int prepare(SpawnRequest const& request, SpawnSetup& setup)
{
    if (int const error = reset_signals(setup.attributes()))
        return error;
    auto* actions = setup.actions();
    if (request.working_folder) {
        if (int const error = ::posix_spawn_file_actions_addchdir_np(actions, request.working_folder->c_str()))
            return error;
    }
    if (request.discard_output) {
        // File actions run in order: standard output is opened on /dev/null first, then standard
        // error is made a copy of it.
        if (int const error = ::posix_spawn_file_actions_addopen(actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0))
            return error;
        if (int const error = ::posix_spawn_file_actions_adddup2(actions, STDOUT_FILENO, STDERR_FILENO))
            return error;
    }
    // Comes last, so descriptors 0 to 2, including the redirect above, survive while everything
    // from 3 up is closed.
    return ::posix_spawn_file_actions_addclosefrom_np(actions, 3);
}

}

std::expected<pid_t, std::error_code> spawn(SpawnRequest const& request)
{
    SpawnSetup setup;
    if (int const error = prepare(request, setup))
        return std::unexpected(std::error_code(error, std::generic_category()));

    std::vector<std::string> words;
    words.reserve(request.arguments.size() + 1);
    words.push_back(request.program.native());
    words.insert(words.end(), request.arguments.begin(), request.arguments.end());
    // argv points into the buffers of words, which must stay unchanged and alive until the start
    // call returns.
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // Both functions take the same arguments, so one pointer can hold either.
    auto* const start = request.search_path ? ::posix_spawnp : ::posix_spawn;
    // posix_spawn answers the error number directly instead of setting errno.
    if (int const error = start(&pid, request.program.c_str(), setup.actions(), setup.attributes(), argv.data(), environ))
        return std::unexpected(std::error_code(error, std::generic_category()));
    return pid;
}

std::optional<int> wait_for_exit(pid_t pid)
{
    int status = 0;
    // Retried when a signal interrupts the wait; any other failure, such as a pid that is not our
    // child, gives none.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return std::nullopt;
    }
    if (!WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status);
}

}
