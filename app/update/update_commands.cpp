#include "app/update/update_commands.hpp"

#include "app/update/self_update.hpp"
#include "app/update/update_status.hpp"
#include "app/update/whats_new.hpp"

#include <chrono>

namespace veskaro {

namespace {

constexpr std::chrono::milliseconds BUSY_LOOK_INTERVAL { 200 };

}

CommandResult update_status(App& app)
{
    return update_status_json(build_update_status(app));
}

asio::awaitable<CommandResult> check_for_update(App& app)
{
    co_await check_app_update_in_task(app);
    // When another check was running, this call's check returned at once: the answer waits for
    // that one to end, so it always follows a finished check. The program's end cuts it short.
    while (app.self_update.busy.load()) {
        bool const waited = co_await app.runtime.sleep(BUSY_LOOK_INTERVAL);
        if (!waited)
            break;
    }
    // The status reads the settings: where the library lock may be waited for.
    co_return co_await app.runtime.blocking([&app] { return update_status(app); });
}

CommandResult set_update_auto(App& app, bool on)
{
    if (on) {
        write_meta(app, UPDATE_AUTO_OFF_KEY, std::nullopt);
        app.runtime.spawn_task(look_for_app_update(app));
    } else {
        write_meta(app, UPDATE_AUTO_OFF_KEY, "1");
    }
    return update_status(app);
}

CommandResult restart_to_update_command(App& app)
{
    if (auto restarted = restart_to_update(app); !restarted)
        return std::unexpected(std::move(restarted).error());
    return nlohmann::ordered_json(nullptr);
}

CommandResult whats_new_command(App& app)
{
    auto note = whats_new(app);
    if (!note)
        return nlohmann::ordered_json(nullptr);
    return whats_new_json(*note);
}

}
