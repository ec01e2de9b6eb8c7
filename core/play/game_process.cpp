/*
 * Implements the two process interfaces over POSIX calls and /proc. SpawnedProcess polls its child
 * with a non-blocking waitpid and remembers the first end it sees. SystemProcesses scans the
 * numeric entries of /proc, reading each program's exe link and, for Wine programs, the first
 * cmdline argument. spawn_game_process settles the search path, asks launch_command for the
 * program and its arguments, and spawns that program in the game's folder.
 */
#include "core/play/game_process.hpp"

#include "core/play/launch_command.hpp"
#include "core/util/spawn.hpp"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

class SpawnedProcess final : public ChildProcess {
public:
    explicit SpawnedProcess(pid_t pid)
        : m_pid(pid)
    {
    }

    bool has_ended() override
    {
        // Once the child is reaped its pid may be reused, so the first end seen is kept rather
        // than asked again.
        if (m_ended)
            return true;
        int status = 0;
        pid_t answer = 0;
        // Retried only when a signal interrupts the call.
        do
            answer = ::waitpid(m_pid, &status, WNOHANG);
        while (answer < 0 && errno == EINTR);
        // 0 means still running; the pid, or -1 with any other errno, counts as ended.
        m_ended = answer != 0;
        return m_ended;
    }

private:
    pid_t m_pid;
    bool m_ended = false;
};

std::optional<pid_t> pid_of(std::string_view name)
{
    pid_t pid = 0;
    auto const [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // Only names that are wholly a positive decimal number pass: "self", "1a" and "0" are skipped.
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0)
        return std::nullopt;
    return pid;
}

std::optional<std::string> program_of(fs::path const& process_folder)
{
    std::error_code error;
    auto program = fs::read_symlink(process_folder / "exe", error);
    if (error)
        return std::nullopt;
    return program.native();
}

// The first argument of the command line: the text up to its first zero byte.
std::optional<std::string> first_argument(fs::path const& process_folder)
{
    std::ifstream in(process_folder / "cmdline", std::ios::binary);
    std::string argument;
    // A missing file, a failed read or an empty first argument all give none.
    if (!std::getline(in, argument, '\0') || argument.empty())
        return std::nullopt;
    return argument;
}

class SystemProcesses final : public ProcessSource {
public:
    std::vector<ProcessEntry> list() override
    {
        std::vector<ProcessEntry> entries;
        std::error_code error;
        fs::directory_iterator folders("/proc", error);
        // A /proc that cannot be opened gives the empty list; an error while advancing stops the
        // scan, keeping the entries found so far.
        for (; !error && folders != fs::directory_iterator(); folders.increment(error)) {
            auto const pid = pid_of(folders->path().filename().native());
            if (!pid)
                continue;
            auto program = program_of(folders->path());
            if (!program)
                continue;
            ProcessEntry entry { .pid = *pid, .program = std::move(*program) };
            // Only Wine's command lines are read: they name the Windows program it runs.
            if (is_wine_program(entry.program))
                entry.command = first_argument(folders->path());
            entries.push_back(std::move(entry));
        }
        return entries;
    }

    pid_t own_pid() const override { return ::getpid(); }
};

}

ProcessSource& system_processes()
{
    // Made on first use and shared; it holds no state of its own.
    static SystemProcesses processes;
    return processes;
}

std::expected<std::unique_ptr<ChildProcess>, std::string> spawn_game_process(fs::path const& launch, fs::path const& game_dir,
    PlayConfig const& config)
{
    // A configured search path wins even when empty; otherwise PATH, and with PATH unset the empty
    // text, in which find_on_path finds nothing.
    std::string search_path;
    if (config.search_path)
        search_path = *config.search_path;
    else if (auto const* path = std::getenv("PATH"))
        search_path = path;

    auto command = launch_command(launch, search_path);
    // A Windows program with neither a twin nor Wine fails here, before anything is spawned.
    if (!command)
        return std::unexpected(std::move(command).error());
    auto const pid = process::spawn({
        .program = command->program,
        .arguments = command->arguments,
        .working_folder = game_dir,
    });
    // The system error's message text becomes the reason answered.
    if (!pid)
        return std::unexpected(pid.error().message());
    return std::make_unique<SpawnedProcess>(*pid);
}

}
