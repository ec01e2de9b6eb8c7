/*
 * Runs a manual backup of a game's saves and answers its JSON, or null.
 */
#include "app/saves/backup_commands.hpp"

#include "app/saves/vault.hpp"

#include <core/saves/backup_json.hpp>
#include <core/util/try.hpp>

namespace veskaro {

platform::CommandResult back_up_now(App& app, std::int64_t id)
{
    auto const backup = TRY(back_up_saves(app.state, id, BackupReason::Manual, app.runtime.stop_flag()));
    // Sent before the null check, so the page refreshes even when nothing was backed up.
    emit_saves_changed(app, id);
    if (!backup)
        return nlohmann::ordered_json(nullptr);
    auto text = serialize_backup(*backup);
    if (!text)
        return std::unexpected(text.error().message);
    return platform::Answer::from_json_text(std::move(*text));
}

}
