// The program's entry: the shell's hooks handed to the desktop runner, which owns the main loop.

#include "app/setup.hpp"
#include "app/shell.hpp"

#include <base/freed_memory.hpp>
#include <core/f95/config.hpp>
#include <core/util/environment.hpp>
#include <core/update/config.hpp>

#include <string>
#include <vector>

#ifdef VESKARO_HAS_DESKTOP
#    include <platform/desktop.hpp>
#    include <platform/route.hpp>
#else
#    include <cstdio>
#endif

int main(int argc, char** argv)
{
    using namespace veskaro;
    // Before any thread starts, so that every thread shares the one arena a trim empties.
    keep_freed_memory_until_trimmed();

    std::vector<std::string> arguments(argv, argv + argc);
    SetupOptions options {
        .environment = SetupEnvironment::from_process(),
        .forum = f95_config_from_environment(),
        .link = { .port = link_port_from(environment_value("VESKARO_LINK_PORT")) },
        .update = updater_config_from(UpdaterEnvironment::from_process()),
        .background = has_background_arg(arguments),
    };
    auto const data_dir = choose_data_dir(options.environment);
    // The page shows covers from the same hosts the forum client takes them from.
    auto const& image_hosts = options.forum.image_hosts;
    std::vector<std::string> page_image_hosts { image_hosts.preview, image_hosts.attachments };
    // Declared before the run so that it outlives every hook; its threads end when it does.
    Shell shell(std::move(options));

#ifdef VESKARO_HAS_DESKTOP
    platform::DesktopConfig config;
    config.content_security_policy = platform::content_security_policy(page_image_hosts);
    config.data_folder = data_dir.value_or(std::filesystem::path());
    return platform::run_desktop(argc, argv, config, shell.hooks());
#else
    std::fprintf(stderr, "Veskaro %s was built without its desktop shell.\n", product::VERSION);
    return 1;
#endif
}
