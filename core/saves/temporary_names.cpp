#include "core/saves/temporary_names.hpp"

#include <cerrno>
#include <charconv>
#include <optional>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veskaro {


namespace {

constexpr std::string_view prefix = temporary_name_prefix;

bool all_digits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process id of "<pid>-<counter>", or none when the text has another shape.
std::optional<pid_t> pid_of(std::string_view text)
{
    auto const dash = text.find('-');
    if (dash == std::string_view::npos || !all_digits(text.substr(0, dash)) || !all_digits(text.substr(dash + 1)))
        return std::nullopt;
    pid_t pid = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + dash, pid);
    if (error != std::errc() || end != text.data() + dash)
        return std::nullopt;
    return pid;
}

// Only the prefixed form: "<name>.tmp-<pid>-<counter>", which earlier versions wrote, is also a
// name a player or a game may give a save, so such files are saves like any other.
std::optional<pid_t> temporary_pid(std::string_view name)
{
    if (!name.starts_with(prefix))
        return std::nullopt;
    return pid_of(name.substr(prefix.size()));
}

}

bool is_temporary_name(std::string_view name)
{
    return temporary_pid(name).has_value();
}

bool is_stale_temporary(std::string_view name)
{
    auto const pid = temporary_pid(name);
    if (!pid || *pid == ::getpid())
        return false;
    return *pid <= 0 || (::kill(*pid, 0) != 0 && errno == ESRCH);
}

void remove_stale_temporaries(int folder)
{
    // The listing gets a descriptor of its own: closedir closes it.
    int const listing_fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing_fd < 0)
        return;
    DIR* listing = ::fdopendir(listing_fd);
    if (!listing) {
        ::close(listing_fd);
        return;
    }
    while (auto const* entry = ::readdir(listing)) {
        if (!is_stale_temporary(entry->d_name))
            continue;
        struct stat info {};
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(listing);
}

}
