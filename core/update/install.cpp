/*
 * Writes the installer bytes into a fresh private folder, reads them back through the caller's
 * check, makes the file executable and starts it with posix_spawn. start_installer runs these
 * steps in that order and stops at the first failure, each one an Other update error carrying the
 * system's reason. The check runs on the bytes read back from disk, not on the buffer that was
 * written.
 */
#include "core/update/install.hpp"

#include <core/text/unicode.hpp>
#include <base/descriptor.hpp>
#include <base/descriptor_io.hpp>
#include <core/util/try.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

// The installer inherits the program's environment through this variable, passed to posix_spawn.
extern char** environ;

namespace veskaro {

namespace {

UpdateError file_failure(std::string what, int error)
{
    return { UpdateError::Kind::Other, what + ": " + std::strerror(error) };
}

std::expected<void, UpdateError> write_file(std::filesystem::path const& path, std::span<std::uint8_t const> bytes)
{
    // O_EXCL and O_NOFOLLOW make the open fail if anything already has that name, a symbolic link
    // included, and mode 0600 keeps the file private until the check has passed.
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid())
        return std::unexpected(file_failure("can't create the installer file", errno));
    auto const text = std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size());
    if (auto written = write_all(file.get(), text); !written)
        return std::unexpected(file_failure("can't write the installer file", written.error().value()));
    // fsync comes before the read-back, so the check sees bytes that reached the disk; close is
    // checked too, since it can report a delayed write error.
    if (::fsync(file.get()) != 0 || !file.close())
        return std::unexpected(file_failure("can't write the installer file", errno));
    return {};
}

// Reads the file back and, once `check` accepts what is on disk, makes it executable for its
// owner only.
std::expected<void, UpdateError> check_written_file(std::filesystem::path const& path, InstallerCheck const& check)
{
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid())
        return std::unexpected(file_failure("can't read the installer file back", errno));
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[64 * 1024];
    while (true) {
        auto const result = ::read(file.get(), buffer, sizeof buffer);
        // A read interrupted by a signal is retried instead of failing the whole check.
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            return std::unexpected(file_failure("can't read the installer file back", errno));
        if (result == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + result);
    }
    if (auto checked = check(bytes); !checked)
        return checked;
    // fchmod works through the read-only descriptor, so it changes the very file that was checked
    // rather than whatever the path names by now.
    if (::fchmod(file.get(), S_IRWXU) != 0)
        return std::unexpected(file_failure("can't make the installer executable", errno));
    return {};
}

std::expected<pid_t, UpdateError> spawn_alone(std::filesystem::path const& path)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The installer gets none of the program's descriptors past the standard three, a signal mask
    // of its own and a session of its own.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t no_signals;
    sigemptyset(&no_signals);
    posix_spawnattr_setsigmask(&attributes, &no_signals);
    // SETSID puts the installer in a new session, away from the program's terminal and process
    // group, and SETSIGMASK gives it the empty mask built above instead of the caller's.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);

    std::string program = path.string();
    char* arguments[] = { program.data(), nullptr };
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno, so that value is what goes to
    // file_failure.
    int const error = posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return std::unexpected(file_failure("can't start the installer", error));
    return pid;
}

}

std::expected<pid_t, UpdateError> start_installer(
    std::filesystem::path const& temp_root, std::string const& file_name, std::span<std::uint8_t const> installer, InstallerCheck const& check)
{
    // mkdtemp makes the folder with mode 0700: nobody else can swap the file between the check
    // and the start.
    std::string folder_template = (temp_root / "veskaro-update-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so folder_template then holds the created folder's
    // path.
    if (::mkdtemp(folder_template.data()) == nullptr)
        return std::unexpected(file_failure("can't make a folder for the installer in " + text::path_to_text(temp_root), errno));
    auto const path = std::filesystem::path(folder_template) / file_name;

    TRY_VOID(write_file(path, installer));
    TRY_VOID(check_written_file(path, check));
    return spawn_alone(path);
}

}
