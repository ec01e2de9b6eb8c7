#include "app/update/self_update.hpp"

#include "app/running_flag.hpp"
#include "app/tray/tray.hpp"
#include "app/update/download_percent.hpp"
#include "app/update/update_status.hpp"
#include "app/update/whats_new.hpp"

#include <core/store/store.hpp>
#include <core/update/updater.hpp>
#include <core/util/try.hpp>

#include <exception>

namespace veskaro {

namespace {

// Downloads the release's installer, following its progress in the phase, and keeps it waiting;
// answers its version, which is now ready.
std::expected<std::string, std::string> download_update(App& app, Updater const& updater, Release release)
{
    auto const version = release.version;
    set_update_phase(app, UpdatePhase::downloading(version, std::nullopt));
    DownloadPercent progress;
    auto installer = updater.download(release, [&](std::uint64_t length, std::optional<std::uint64_t> total) {
        if (progress.add(length, total))
            set_update_phase(app, UpdatePhase::downloading(version, progress.percent()));
    });
    if (!installer)
        return std::unexpected(update_error_text(installer.error()));

    auto notes = release.notes;
    app.self_update.update.with([&](std::optional<PendingUpdate>& waiting) {
        waiting = PendingUpdate { std::move(release), std::move(*installer) };
    });
    set_update_phase(app, UpdatePhase::ready(version, std::move(notes)));
    // The tray offers the restart from now on.
    show_tray_update(app, version);
    return version;
}

// Everything of one check after the busy flag is taken: the version it made ready, if any, or the
// user's sentence for a failure.
std::expected<std::optional<std::string>, std::string> look_for_update(App& app)
{
    if (!pending_update_info(app.self_update))
        set_update_phase(app, UpdatePhase::checking());

    auto updater = Updater::create(app.self_update.updater, &app.runtime.stop_flag());
    if (!updater)
        return std::unexpected(update_error_text(updater.error()));
    auto release = updater->check();
    if (!release)
        return std::unexpected(update_error_text(release.error()));
    write_meta(app, UPDATE_CHECKED_KEY, std::to_string(now_unix_secs()));

    auto const waiting = pending_update_info(app.self_update);
    if (!*release) {
        if (!waiting)
            set_update_phase(app, UpdatePhase::latest());
        return std::nullopt;
    }
    if (waiting && waiting->version == (*release)->version) {
        set_update_phase(app, UpdatePhase::ready(waiting->version, waiting->notes));
        return std::nullopt;
    }
    return TRY(download_update(app, *updater, std::move(**release)));
}

}

std::string update_error_text(UpdateError const& error)
{
    switch (error.kind) {
    case UpdateError::Kind::Unexpected:
        return "Veskaro's site answered with something unexpected. Veskaro tries again later.";
    case UpdateError::Kind::Network:
        return "Couldn't reach Veskaro's site. Check your connection; Veskaro tries again later.";
    case UpdateError::Kind::Signature:
        return "A download didn't carry Veskaro's signature, so it was thrown away and nothing was installed.";
    case UpdateError::Kind::Other:
        break;
    }
    return "Couldn't update: " + error.message;
}

std::optional<std::string> check_app_update(App& app)
{
    if (app.runtime.stopping() || app.self_update.busy.exchange(true))
        return std::nullopt;
    RunningFlag busy(app.self_update.busy);

    std::expected<std::optional<std::string>, std::string> looked;
    try {
        looked = look_for_update(app);
    } catch (std::exception const& error) {
        looked = std::unexpected("Couldn't update: " + std::string(error.what()));
    }
    if (looked)
        return *looked;

    // The flag goes first: the phase set below may already be read by the next check's caller.
    busy.clear();
    if (auto const waiting = pending_update_info(app.self_update))
        set_update_phase(app, UpdatePhase::ready(waiting->version, waiting->notes));
    else
        set_update_phase(app, UpdatePhase::failed(std::move(looked).error()));
    return std::nullopt;
}

asio::awaitable<void> announce_update(App& app, std::string version)
{
    auto const told = co_await read_meta_in_task(app, UPDATE_TOLD_KEY);
    if (told == version)
        co_return;
    co_await write_meta_in_task(app, UPDATE_TOLD_KEY, version);
    bool const watched = co_await main_window_watched(app);
    if (!watched)
        notify(app, "Veskaro " + version + " is ready", "Choose Restart to update in Veskaro's window or tray menu. Your library stays as it is.");
}

asio::awaitable<void> check_app_update_in_task(App& app)
{
    auto ready = co_await app.runtime.blocking([&app] { return check_app_update(app); });
    if (ready)
        co_await announce_update(app, std::move(*ready));
}

std::expected<void, std::string> restart_to_update(App& app)
{
    // The running games' lock is let go before the update slot is taken.
    bool const playing = app.state.running_games.with([](RunningGames const& running) { return !running.empty(); });
    if (playing)
        return std::unexpected(std::string(GAME_RUNNING_TEXT));

    // The slot stays locked through the install, so a check can't replace the update meanwhile.
    return app.self_update.update.with([&app](std::optional<PendingUpdate>& waiting) -> std::expected<void, std::string> {
        // A restart already under way has started the installer once; it is not started twice.
        if (app.runtime.stopping())
            return std::unexpected(std::string(UPDATE_UNAVAILABLE_TEXT));
        if (!waiting)
            return std::unexpected(std::string(NO_UPDATE_WAITING_TEXT));

        leave_whats_new(app, WhatsNew { waiting->release.version, waiting->release.notes, true });

        auto updater = Updater::create(app.self_update.updater);
        if (!updater)
            return std::unexpected("Couldn't start the update: " + updater.error().message);
        if (auto started = updater->install(waiting->release, waiting->installer); !started)
            return std::unexpected("Couldn't start the update: " + started.error().message);

        // The program's end begins here: a download under way stops, and nothing new starts.
        app.runtime.begin_stop();
        auto& application = app.desktop.application;
        application.run_on_main([&application] { application.quit(0); });
        return {};
    });
}

}
