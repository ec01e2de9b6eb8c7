#include "core/saves/save_roots.hpp"

#include <cstdlib>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> variable(char const* name)
{
    if (char const* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

}

SaveRoots app_data_roots(fs::path const& profile)
{
    auto const app_data = profile / "AppData";
    return SaveRoots { app_data / "Roaming", app_data / "Local", app_data / "LocalLow", false };
}

SaveRoots choose_save_roots(RootsEnvironment const& environment, fs::path const& data_dir)
{
    if (environment.roots_dir)
        return app_data_roots(*environment.roots_dir);
    if (environment.app_data && environment.local_app_data && environment.user_profile) {
        return SaveRoots {
            *environment.app_data,
            *environment.local_app_data,
            fs::path(*environment.user_profile) / "AppData" / "LocalLow",
            true,
        };
    }
    return app_data_roots(data_dir / "no-appdata");
}

RootsEnvironment read_roots_environment()
{
    return RootsEnvironment {
        variable("VESKARO_ROOTS_DIR"),
        variable("APPDATA"),
        variable("LOCALAPPDATA"),
        variable("USERPROFILE"),
    };
}

SaveRoots save_roots_from_env(fs::path const& data_dir)
{
    return choose_save_roots(read_roots_environment(), data_dir);
}

}
