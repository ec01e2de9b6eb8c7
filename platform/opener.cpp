/*
 * Turns a target into a URI and opens it with the desktop's default handler on the main thread,
 * blocking the caller until the launch answers. A target that already carries a scheme passes
 * through unchanged; anything else is taken as a file path.
 */
#include "platform/facilities.hpp"

#include <gio/gio.h>

#include "platform/main_thread.hpp"

namespace veskaro::platform {

std::string opener_uri(std::string const& target)
{
    if (char* scheme = g_uri_parse_scheme(target.c_str())) {
        g_free(scheme);
        return target;
    }
    GFile* file = g_file_new_for_commandline_arg(target.c_str());
    gchar* uri = g_file_get_uri(file);
    std::string result = uri;
    g_free(uri);
    g_object_unref(file);
    return result;
}

std::expected<void, std::string> GioOpener::open(std::string const& target)
{
    if (target.empty())
        return std::unexpected(std::string("nothing to open"));
    auto uri = opener_uri(target);
    return run_on_main_and_wait<std::expected<void, std::string>>(
        [uri]() -> std::expected<void, std::string> {
            GError* error = nullptr;
            if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
                std::string text = error != nullptr ? error->message : "no application can open " + uri;
                g_clear_error(&error);
                return std::unexpected(text);
            }
            return {};
        },
        std::unexpected(std::string("Veskaro is closing")));
}

}
