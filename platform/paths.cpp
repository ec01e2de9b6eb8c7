/*
 * Works out the per-user folders and the program's own path from the environment, falling back to
 * fixed places under the home folder when a variable is unset or not absolute.
 */
#include "platform/paths.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace veskaro::platform {

namespace fs = std::filesystem;

namespace {

// An XDG variable counts only when it holds an absolute path.
fs::path from_environment(char const* name)
{
    char const* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return {};
    return value;
}

}

fs::path home_folder()
{
    char const* home = std::getenv("HOME");
    // An empty HOME falls through to the password database, and "/" answers when that has no entry
    // either.
    if (home != nullptr && home[0] != '\0')
        return home;
    if (passwd const* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/";
}

fs::path data_home()
{
    auto path = from_environment("XDG_DATA_HOME");
    return path.empty() ? home_folder() / ".local" / "share" : path;
}

fs::path config_home()
{
    auto path = from_environment("XDG_CONFIG_HOME");
    return path.empty() ? home_folder() / ".config" : path;
}

fs::path app_folder()
{
    return data_home() / app_identifier;
}

fs::path runtime_folder()
{
    auto path = from_environment("XDG_RUNTIME_DIR");
    return path.empty() ? app_folder() : path;
}

fs::path own_executable()
{
    std::error_code error;
    auto path = fs::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, the bare program name is answered.
    return error ? fs::path("veskaro") : path;
}

}
