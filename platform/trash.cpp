/*
 * Moves a file to the desktop trash through GIO and returns GIO's error message, or a fallback
 * naming the path when GIO gives none.
 */
#include "platform/facilities.hpp"

#include <gio/gio.h>

namespace veskaro::platform {

std::expected<void, std::string> GioTrash::move_to_trash(std::filesystem::path const& path)
{
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    bool moved = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (!moved) {
        std::string text = error != nullptr ? error->message : "can't move " + path.string() + " to the trash";
        g_clear_error(&error);
        return std::unexpected(text);
    }
    return {};
}

}
