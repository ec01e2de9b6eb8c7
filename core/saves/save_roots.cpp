/*
 * Works out the folders that stand for a user's application-data folders, plus the native engine
 * folders, from environment values. `read_roots_environment` gathers those values once, and
 * `choose_save_roots` turns them into roots without touching the process environment again. The
 * application-data roots come from the first source that applies; the native roots always come
 * from HOME and the XDG variables. `SaveRootsSource` keeps one choice under a mutex and redoes it
 * only while the choice is the "no-appdata" fallback and a Wine prefix could still appear.
 */
#include "core/saves/save_roots.hpp"

#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> variable(char const* name)
{
    if (char const* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

bool is_set(std::optional<std::string> const& value)
{
    return value && !value->empty();
}

// The login name Wine names the user's folder after: the account's own name, else USER.
std::optional<std::string> login_name()
{
    // The effective user's account name comes first; an empty account name falls through to USER,
    // and an empty USER counts as unset.
    if (auto const* account = ::getpwuid(::geteuid()); account && account->pw_name && *account->pw_name)
        return std::string(account->pw_name);
    if (auto user = variable("USER"); is_set(user))
        return user;
    return std::nullopt;
}

// An XDG folder variable counts only when it is an absolute path; otherwise the home folder's
// fallback, or none without a home folder.
std::optional<fs::path> xdg_folder(std::optional<std::string> const& value, std::optional<fs::path> const& home,
    fs::path const& fallback)
{
    // A relative value is ignored: XDG_CONFIG_HOME "cfg" with HOME "/home/a" yields
    // "/home/a/.config".
    if (is_set(value) && fs::path(*value).is_absolute())
        return fs::path(*value);
    if (home)
        return *home / fallback;
    return std::nullopt;
}

std::optional<fs::path> home_folder(RootsEnvironment const& environment)
{
    if (is_set(environment.home))
        return fs::path(*environment.home);
    return std::nullopt;
}

// Where the user profile inside the Wine prefix lies, whether or not it exists yet; none without a
// login name or a prefix path.
std::optional<fs::path> wine_profile_path(RootsEnvironment const& environment)
{
    if (!is_set(environment.login))
        return std::nullopt;
    std::optional<fs::path> prefix;
    // WINEPREFIX wins over the default: with no WINEPREFIX, HOME "/home/a" and login "a", this
    // yields "/home/a/.wine/drive_c/users/a".
    if (is_set(environment.wine_prefix))
        prefix = fs::path(*environment.wine_prefix);
    else if (auto const home = home_folder(environment))
        prefix = *home / ".wine";
    if (!prefix)
        return std::nullopt;
    return *prefix / "drive_c" / "users" / *environment.login;
}

// The user profile inside the Wine prefix, when its "AppData" folder exists.
std::optional<fs::path> wine_profile(RootsEnvironment const& environment)
{
    auto profile = wine_profile_path(environment);
    std::error_code error;
    // An error while checking counts the same as a missing "AppData" folder.
    if (!profile || !fs::is_directory(*profile / "AppData", error))
        return std::nullopt;
    return profile;
}

SaveRoots application_data_roots(RootsEnvironment const& environment, fs::path const& data_dir)
{
    // VESKARO_ROOTS_DIR outranks even the three Windows variables, and it leaves
    // `from_environment` false.
    if (environment.roots_dir)
        return app_data_roots(*environment.roots_dir);
    // All three variables must be set, though possibly empty, and are used without any
    // absoluteness check; this is the only branch that sets `from_environment`.
    if (environment.app_data && environment.local_app_data && environment.user_profile) {
        return SaveRoots {
            *environment.app_data,
            *environment.local_app_data,
            fs::path(*environment.user_profile) / "AppData" / "LocalLow",
            true,
        };
    }
    if (auto const profile = wine_profile(environment))
        return app_data_roots(*profile);
    return app_data_roots(data_dir / "no-appdata");
}

// Whether the roots are the "no-appdata" fallback while a Wine prefix could still appear.
bool may_find_prefix(RootsEnvironment const& environment, SaveRoots const& roots, fs::path const& data_dir)
{
    // Only the roaming folder is compared to recognise the fallback; a missing Wine profile path
    // means no prefix could ever be found, so the roots are settled.
    return !environment.roots_dir && !(environment.app_data && environment.local_app_data && environment.user_profile)
        && wine_profile_path(environment) && roots.roaming == app_data_roots(data_dir / "no-appdata").roaming;
}

}

SaveRoots app_data_roots(fs::path const& profile)
{
    auto const app_data = profile / "AppData";
    return SaveRoots { app_data / "Roaming", app_data / "Local", app_data / "LocalLow", false };
}

NativeRoots native_roots(RootsEnvironment const& environment)
{
    auto const home = home_folder(environment);
    NativeRoots native;
    if (home)
        native.renpy = *home / ".renpy";
    if (auto config = xdg_folder(environment.xdg_config_home, home, ".config"))
        native.unity = *config / "unity3d";
    if (auto data = xdg_folder(environment.xdg_data_home, home, fs::path(".local") / "share"))
        native.godot = *data / "godot" / "app_userdata";
    return native;
}

SaveRoots choose_save_roots(RootsEnvironment const& environment, fs::path const& data_dir)
{
    // The native roots are filled in after the branch, so every source gets the same ones.
    auto roots = application_data_roots(environment, data_dir);
    roots.native = native_roots(environment);
    return roots;
}

SaveRootsSource::SaveRootsSource(RootsEnvironment environment, fs::path data_dir)
    : m_environment(std::move(environment))
    , m_data_dir(std::move(data_dir))
    , m_roots(choose_save_roots(m_environment, m_data_dir))
    , m_settled(!may_find_prefix(m_environment, m_roots, m_data_dir))
{
}

SaveRoots SaveRootsSource::current()
{
    std::lock_guard lock(m_mutex);
    // While unsettled, every call checks the disk for the prefix's "AppData". A hit redoes the
    // whole choice rather than only the Wine branch, and the roots are copied out under the lock.
    if (!m_settled && wine_profile(m_environment)) {
        m_roots = choose_save_roots(m_environment, m_data_dir);
        m_settled = true;
    }
    return m_roots;
}

RootsEnvironment read_roots_environment()
{
    // The login name comes from the account database, with USER only as the fallback.
    return RootsEnvironment {
        .roots_dir = variable("VESKARO_ROOTS_DIR"),
        .app_data = variable("APPDATA"),
        .local_app_data = variable("LOCALAPPDATA"),
        .user_profile = variable("USERPROFILE"),
        .wine_prefix = variable("WINEPREFIX"),
        .home = variable("HOME"),
        .login = login_name(),
        .xdg_config_home = variable("XDG_CONFIG_HOME"),
        .xdg_data_home = variable("XDG_DATA_HOME"),
    };
}

}
