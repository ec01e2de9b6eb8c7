#pragma once

// The self-update's state as the page reads it: the phase held by `SelfUpdateState`, pushed with
// "app:update" on every change, and the status record built afresh for every answer and event.

#include "app/app.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace veskaro {

inline constexpr char const* UPDATE_AUTO_OFF_KEY = "update_auto_off";
inline constexpr char const* UPDATE_CHECKED_KEY = "update_checked";

struct UpdateStatus {
    UpdatePhase phase;
    std::string current;
    bool auto_on = true;
    std::optional<std::int64_t> checked_at;
};

// {"state", then the variant's fields: "version", "percent", "notes", "error"}.
[[nodiscard]] nlohmann::ordered_json update_phase_json(UpdatePhase const& phase);

// {"phase", "current", "auto", "checkedAt"}.
[[nodiscard]] nlohmann::ordered_json update_status_json(UpdateStatus const& status);

[[nodiscard]] UpdateStatus build_update_status(App& app);

// Stores the phase and then emits "app:update" with the status built after the store.
void set_update_phase(App& app, UpdatePhase phase);

struct PendingUpdateInfo {
    std::string version;
    std::optional<std::string> notes;
};

// A copy of the waiting update's version and notes; none when nothing waits.
[[nodiscard]] std::optional<PendingUpdateInfo> pending_update_info(SelfUpdateState& self_update);

// True unless the user turned automatic self-update checks off; a failed read counts as on.
[[nodiscard]] bool auto_update_enabled(App& app);

}
