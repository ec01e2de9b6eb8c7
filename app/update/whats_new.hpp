#pragma once

// The notice of what is new: the restart into an update leaves the new version and its notes, and
// the version that starts next answers them once as fresh.

#include "app/app.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace veskaro {

inline constexpr char const* WHATS_NEW_KEY = "whats_new";
inline constexpr char const* WHATS_NEW_SEEN_KEY = "whats_new_seen";

struct WhatsNew {
    std::string version;
    std::optional<std::string> notes;
    bool fresh = false;
};

// {"version", "notes", "fresh"}.
[[nodiscard]] nlohmann::ordered_json whats_new_json(WhatsNew const& note);

// Stores the note under "whats_new" for the next start. A note that can't be written as JSON, or
// a failed write, leaves nothing.
void leave_whats_new(App& app, WhatsNew const& note);

// The note of the running version, fresh the first time it is answered; none when there is no
// note or it belongs to another version.
[[nodiscard]] std::optional<WhatsNew> whats_new(App& app);

}
