/*
 * Turns the self-update phase into the page's JSON and keeps the page in step with it:
 * set_update_phase stores a phase under its lock and then emits a status built afresh by
 * build_update_status, which copies the phase out of its lock before reading the settings, so that
 * lock is never held across a settings read.
 */
#include "app/update/update_status.hpp"

#include "app/events.hpp"
#include "app/games/library_commands.hpp"

namespace veskaro {

namespace {

using Json = nlohmann::ordered_json;

char const* state_name(UpdatePhase::State state)
{
    switch (state) {
    case UpdatePhase::State::Idle:
        return "idle";
    case UpdatePhase::State::Checking:
        return "checking";
    case UpdatePhase::State::Downloading:
        return "downloading";
    case UpdatePhase::State::Ready:
        return "ready";
    case UpdatePhase::State::Latest:
        return "latest";
    case UpdatePhase::State::Failed:
        return "failed";
    }
    // Reached only for a value outside the enumerators, which then reads as idle.
    return "idle";
}

}

Json update_phase_json(UpdatePhase const& phase)
{
    Json json;
    json["state"] = state_name(phase.state);
    // Each state adds only its own fields; Idle, Checking and Latest carry the state name alone.
    switch (phase.state) {
    case UpdatePhase::State::Downloading:
        json["version"] = phase.version;
        // A download of unknown size sends null rather than 0.
        json["percent"] = phase.percent ? Json(*phase.percent) : Json(nullptr);
        break;
    case UpdatePhase::State::Ready:
        json["version"] = phase.version;
        json["notes"] = phase.notes ? Json(*phase.notes) : Json(nullptr);
        break;
    case UpdatePhase::State::Failed:
        json["error"] = phase.error;
        break;
    default:
        break;
    }
    return json;
}

Json update_status_json(UpdateStatus const& status)
{
    Json json;
    json["phase"] = update_phase_json(status.phase);
    json["current"] = status.current;
    json["auto"] = status.auto_on;
    json["checkedAt"] = status.checked_at ? Json(*status.checked_at) : Json(nullptr);
    return json;
}

UpdateStatus build_update_status(App& app)
{
    // The copy is returned from the lambda, so the phase lock is let go before the settings are
    // read below.
    auto phase = app.self_update.phase.with([](UpdatePhase const& held) { return held; });
    auto const checked = read_meta(app, UPDATE_CHECKED_KEY);
    return {
        .phase = std::move(phase),
        .current = app.self_update.updater.current_version,
        .auto_on = auto_update_enabled(app),
        .checked_at = checked ? parse_unix_secs(*checked) : std::nullopt,
    };
}

void set_update_phase(App& app, UpdatePhase phase)
{
    // Once the program is ending (a restart into the update, or the end of the run) nobody
    // follows the phase, and the desktop it would be sent through may be going away.
    if (app.runtime.stopping())
        return;
    app.self_update.phase.with([&phase](UpdatePhase& held) { held = std::move(phase); });
    // Built after the lock is let go: the status reads the phase again, so it carries whatever
    // phase is held at that moment.
    app.desktop.events.emit(APP_UPDATE_EVENT, update_status_json(build_update_status(app)));
}

std::optional<PendingUpdateInfo> pending_update_info(SelfUpdateState& self_update)
{
    return self_update.update.with([](std::optional<PendingUpdate> const& waiting) -> std::optional<PendingUpdateInfo> {
        if (!waiting)
            return std::nullopt;
        return PendingUpdateInfo { waiting->release.version, waiting->release.notes };
    });
}

bool auto_update_enabled(App& app)
{
    // Only whether the key holds a value matters: set_update_auto writes "1", but any stored value
    // counts as off.
    return !read_meta(app, UPDATE_AUTO_OFF_KEY).has_value();
}

}
