#include "app/shell.hpp"

#include "app/check/check.hpp"
#include "app/commands.hpp"
#include "app/dispatcher.hpp"
#include "app/link/link_state.hpp"
#include "app/link/server.hpp"
#include "app/messages.hpp"
#include "app/tray/tray.hpp"

#include <core/f95checker/database_copy.hpp>
#include <core/saves/unfinished_backups.hpp>
#include <core/store/store.hpp>
#include <core/util/try.hpp>

#include <filesystem>
#include <system_error>

namespace veskaro {

Shell::Shell(SetupOptions options)
    : m_options(std::move(options))
    , m_runtime(std::make_unique<Runtime>())
{
    m_self_update.updater = m_options.update;
}

Shell::~Shell()
{
    on_exit();
    m_runtime.reset();
}

platform::Hooks Shell::hooks()
{
    return {
        .setup = [this](platform::Desktop& desktop) { return setup(desktop); },
        .on_command = [this](std::string const& name, nlohmann::ordered_json const& args, platform::Reply reply) {
            on_command(name, args, std::move(reply));
        },
        .on_close_requested = [this] { on_close_requested(); },
        .on_second_instance = [this](std::vector<std::string> const& arguments) { on_second_instance(arguments); },
        .on_tray_item = [this](std::string const& item_id) { on_tray_item(item_id); },
        .on_exit = [this] { on_exit(); },
    };
}

std::expected<void, std::string> Shell::setup(platform::Desktop& desktop)
{
    auto state = TRY(prepare_app_state(m_options));
    TRY_VOID(desktop.files.allow_folder(state->covers_dir));
    TRY_VOID(create_thumbs_dir(*state));
    TRY_VOID(desktop.files.allow_folder(state->thumbs_dir));

    m_state = std::move(state);
    m_link.options = m_options.link;
    m_app.emplace(App { desktop, *m_state, m_self_update, m_link, *m_runtime });

    build_tray(*m_app);
    if (!m_options.background)
        show_main_window(*m_app);
    // The counts read the library: they follow the window on the serial worker, ahead of the
    // page's first command, rather than hold the window back on the main thread.
    request_tray_refresh(*m_app);
    if (!is_browser_link_off(*m_app))
        start_link_server(*m_app);
    if (m_options.check_schedule)
        m_runtime->spawn_task(run_check_loop(*m_app, *m_options.check_schedule));
    // What a killed run left behind: half-written backups and copies of F95Checker's database.
    m_runtime->spawn_task(m_runtime->blocking([vault = m_state->vault_dir] {
        remove_all_unfinished_backups(vault);
        std::error_code error;
        auto const temp = std::filesystem::temp_directory_path(error);
        if (!error)
            checker::DatabaseCopy::remove_stale(temp);
    }));
    return {};
}

void Shell::on_command(std::string const& name, nlohmann::ordered_json const& args, platform::Reply reply)
{
    if (!m_app) {
        reply(std::unexpected(find_command(name) ? std::string("the application state is not ready") : unknown_command_text(name)));
        return;
    }
    if (!dispatch_command(*m_app, name, args, reply))
        reply(std::unexpected(unknown_command_text(name)));
}

void Shell::on_close_requested()
{
    if (!m_app)
        return;
    // Without a tray to come back through, a hidden window would strand the user: close quits
    // (the window's state is saved on the way out) and no notice about the tray is shown.
    if (!m_app->desktop.tray.has_host()) {
        m_app->desktop.application.quit(0);
        return;
    }
    m_app->desktop.window.hide();
    // The notice needs the library lock, which a long command may hold: wait for it off the
    // main thread, in order with the commands.
    App& app = *m_app;
    m_runtime->run_serial([&app] {
        {
            auto library = lock_library(app.state);
            if (!library)
                return;
            auto shown = meta_get(library->database(), "tray_hint_shown");
            if (shown && *shown)
                return;
            report_if_failed(meta_set(library->database(), "tray_hint_shown", "1"), "remembering that the tray hint was shown", std::nullopt);
        }
        notify(app, TRAY_HINT_TITLE, TRAY_HINT_BODY);
    });
}

void Shell::on_second_instance(std::vector<std::string> const&)
{
    if (m_app)
        show_main_window(*m_app);
}

void Shell::on_exit()
{
    // Every wait ends on the stop signal and a forum transfer at the client's shut-down, so the
    // tasks end well inside the limit; it only guards the program's end against blocking work that
    // runs long (a walk of a huge folder), which is then dropped.
    constexpr auto task_limit = std::chrono::milliseconds(1500);
    if (m_exited)
        return;
    m_exited = true;
    // The one stop signal: waits end, nothing new starts, a self-update download stops.
    m_runtime->begin_stop();
    // The server stops listening; its handle refers to the runtime's threads, so it goes first.
    if (auto task = m_link.task.with([](std::shared_ptr<LinkTask>& stored) { return std::exchange(stored, nullptr); }))
        task->abort();
    if (m_state) {
        m_state->f95->shut_down();
        // A task waiting for the library behind a long holder ends now rather than at its turn.
        m_state->library.stop_task_waits();
    }
    (void)m_runtime->wait_for_tasks(task_limit);
    m_runtime->stop();
}

void Shell::on_tray_item(std::string const& item_id)
{
    if (m_app)
        veskaro::on_tray_item(*m_app, item_id);
}

}
