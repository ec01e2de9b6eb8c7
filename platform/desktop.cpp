#include "platform/desktop.hpp"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>
#include <utility>
#include <vector>
#include <unistd.h>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/autostart.hpp"
#include "platform/automation.hpp"
#include "platform/bridge.hpp"
#include "platform/drop.hpp"
#include "platform/facilities.hpp"
#include "platform/file_write.hpp"
#include "platform/folder_scope.hpp"
#include "platform/main_thread.hpp"
#include "platform/paths.hpp"
#include "platform/route.hpp"
#include "platform/scheme.hpp"
#include "platform/single_instance.hpp"
#include "platform/start_failure.hpp"
#include "platform/start_wait.hpp"
#include "platform/tray.hpp"
#include "platform/web_view.hpp"
#include "platform/window.hpp"

namespace veskaro::platform {

namespace {

using Json = nlohmann::ordered_json;

class RunnerApplication final : public Application {
public:
    RunnerApplication(SingleInstance& instance, std::function<void()> before_quit)
        : m_instance(instance)
        , m_before_quit(std::move(before_quit))
    {
    }
    void quit(int exit_code) override
    {
        run_on_main([this, exit_code] {
            if (m_quitting)
                return;
            m_quitting = true;
            m_exit_code = exit_code;
            m_before_quit();
            // An open picker runs a loop of its own inside the main loop: it ends first.
            close_open_dialogs();
            gtk_main_quit();
        });
    }
    void run_on_main(std::function<void()> function) override { platform::run_on_main(std::move(function)); }
    void set_finishing(std::string const& what) override { m_instance.set_finishing(what); }
    int exit_code() const { return m_exit_code; }
    bool quitting() const { return m_quitting; }

private:
    SingleInstance& m_instance;
    std::function<void()> m_before_quit;
    bool m_quitting { false };
    int m_exit_code { 0 };
};

class ScopeFiles final : public FileScope {
public:
    std::expected<void, std::string> allow_folder(std::filesystem::path const& folder) override { return m_scope.allow(folder); }
    FolderScope const& scope() const { return m_scope; }

private:
    FolderScope m_scope;
};

// Everything the running program holds, built in the order of the facilities.
struct DesktopParts {
    Hooks hooks;
    std::unique_ptr<SingleInstance> instance;
    GioOpener opener;
    GtkDialogs dialogs;
    GioTrash trash;
    LibnotifyNotifier notifier { "Veskaro" };
    XdgAutostart autostart { autostart_entry_path(), own_executable() };
    std::filesystem::path state_file { app_folder() / window_state_file_name };
    ScopeFiles files;
    std::unique_ptr<PageScheme> scheme;
    WebKitWebContext* context { nullptr };
    WebKitUserContentManager* content { nullptr };
    WebKitWebView* view { nullptr }; // owned by the window
    std::unique_ptr<Bridge> bridge;
    std::unique_ptr<GtkMainWindow> window;
    std::unique_ptr<IndicatorTray> tray;
    std::unique_ptr<RunnerApplication> application;
    std::unique_ptr<Desktop> desktop;
    // SIGTERM and SIGINT, which end the program through the application.
    std::vector<guint> signal_watches;

    ~DesktopParts()
    {
        if (instance)
            instance->stop_listening();
        tray.reset();
        bridge.reset();
        window.reset();
        if (content != nullptr)
            g_object_unref(content);
        if (context != nullptr)
            g_object_unref(context);
    }
};

// WebKitWebDriver closes its browsing context at the end of a session: end the program then.
void on_view_close(WebKitWebView*, gpointer data)
{
    static_cast<DesktopParts*>(data)->application->quit(0);
}

gboolean on_terminate(gpointer data)
{
    static_cast<DesktopParts*>(data)->application->quit(0);
    return G_SOURCE_CONTINUE;
}

struct SetupRun {
    DesktopParts* shell;
    int* exit_code;
    std::filesystem::path data_folder;
};

gboolean run_setup(gpointer data)
{
    auto const& [shell, exit_code, data_folder] = *static_cast<SetupRun*>(data);
    if (shell->hooks.setup) {
        auto result = shell->hooks.setup(*shell->desktop);
        if (!result) {
            // The report ends on those signals itself; the application, never set up, has
            // nothing to quit (nor a window state to write).
            for (auto const watch : std::exchange(shell->signal_watches, {}))
                g_source_remove(watch);
            // A start meanwhile brings the report forward rather than fail a second time.
            report_start_failure(result.error(), data_folder, shell->instance.get());
            *exit_code = 1;
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        }
    }
    // Commands and second starts are taken only now: the page loads after set-up has ended, and
    // a second start that came early waits in the socket's backlog.
    shell->bridge->set_command_handler(shell->hooks.on_command);
    DesktopParts* raw = shell;
    shell->instance->listen([raw](Handover handover) {
        run_on_main([raw, arguments = std::move(handover.arguments)] {
            if (!main_loop_has_ended() && !raw->application->quitting() && raw->hooks.on_second_instance)
                raw->hooks.on_second_instance(arguments);
        });
    });
    // Read while the web process starts and the page loads, which is most of the wait for the list.
    shell->scheme->read_ahead();
    webkit_web_view_load_uri(shell->view, (std::string(page_origin) + "/").c_str());
    return G_SOURCE_REMOVE;
}

// Lets the application end its work while the facilities still stand and the main thread still
// serves what its tasks queue there (a tray change, an event, a wait for an answer).
void wind_down(DesktopParts& shell)
{
    if (!shell.hooks.on_exit)
        return;
    // Out of sight at once: the application may take a moment to end its tasks.
    shell.window->hide();
    std::atomic<bool> done { false };
    std::thread stopper([&shell, &done] {
        shell.hooks.on_exit();
        done = true;
        g_main_context_wakeup(nullptr);
    });
    while (!done)
        g_main_context_iteration(nullptr, TRUE);
    stopper.join();
}

std::vector<std::string> arguments_of(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

std::string working_folder()
{
    std::error_code error;
    auto folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

}

int run_desktop(int argc, char** argv, DesktopConfig const& config, Hooks hooks)
{
    auto arguments = arguments_of(argc, argv);
    bool automation = std::ranges::find(arguments, std::string("--automation")) != arguments.end();

    // 1. Single instance, before anything touches the display but a long wait's window.
    auto const instance_folder = config.data_folder.empty() ? runtime_folder() : config.data_folder;
    // A wait for a program that is ending says so after a moment, in a window of its own.
    auto claim = claim_instance_telling_wait(instance_folder, { arguments, working_folder() }, argc, argv);
    if (!claim) {
        report_start_failure(claim.error(), config.data_folder);
        return 1;
    }
    // Stopped waiting: the user chose to end this start, and nothing failed, so it ends with 0
    // as a closed window does. A handover ends with 0 too.
    if (claim->stopped || claim->handed_over())
        return 0;

    mark_main_thread();
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "can't open the display\n");
        return 1;
    }

    auto shell = std::make_unique<DesktopParts>();
    shell->hooks = std::move(hooks);
    shell->instance = std::move(claim->first);
    // 2-5 (opener, pickers, notifications, start at login) are members built above; 6. window state.
    // A write cut short when an earlier run was killed leaves its temporary file behind; this run
    // holds the instance lock, so no other run is writing one now.
    remove_unfinished_write(shell->state_file);
    remove_unfinished_write(autostart_entry_path());
    auto saved = read_window_state(shell->state_file);

    auto policy = config.content_security_policy.empty() ? content_security_policy({}) : config.content_security_policy;
    shell->scheme = std::make_unique<PageScheme>(policy, shell->files.scope());
    // The page keeps nothing across runs: no cookies, caches or storage written to disk.
    shell->context = webkit_web_context_new_ephemeral();
    shell->scheme->register_on(shell->context);
    shell->content = webkit_user_content_manager_new();
    auto parts = create_web_view(shell->context, shell->content, automation);
    shell->view = parts.view;
    if (automation)
        allow_automation(shell->context, parts.view);

    DesktopParts* raw = shell.get();
    WindowActions actions {
        .is_maximized = [raw] { return raw->window->is_maximized(); },
        .minimize = [raw] { raw->window->minimize(); },
        .toggle_maximize = [raw] { raw->window->toggle_maximize(); },
        .close = [raw] { if (raw->hooks.on_close_requested) raw->hooks.on_close_requested(); },
        .start_dragging = [raw] { raw->window->start_dragging(); },
    };
    // The library read ahead for the page may be out of date once the application tells of a change.
    shell->bridge = std::make_unique<Bridge>(shell->content, actions, [raw] { raw->scheme->forget_read_ahead(); });
    shell->bridge->attach(parts.view);
    shell->scheme->answer_commands_with([raw](std::string const& name, Reply reply) { raw->bridge->run_command(name, Json::object(), std::move(reply)); });
    WindowEvents events {
        .close_requested = [raw] { if (raw->hooks.on_close_requested) raw->hooks.on_close_requested(); },
        .resized = [raw](int width, int height) { raw->bridge->emit_host("resized", Json { { "width", width }, { "height", height } }); },
        .focus_changed = [raw](bool focused) { raw->bridge->emit_host("focus", Json(focused)); },
    };
    shell->window = std::make_unique<GtkMainWindow>(config, saved, parts.view, events);
    watch_drops(parts.view, [raw](std::string const& type, std::vector<std::string> const& paths) {
        raw->bridge->emit_host("drag-drop", Json { { "type", type }, { "paths", paths } });
    });

    shell->tray = std::make_unique<IndicatorTray>(runtime_folder() / (std::string(app_identifier) + "-tray"),
        [raw](std::string const& id) { if (raw->hooks.on_tray_item) raw->hooks.on_tray_item(id); });
    shell->application = std::make_unique<RunnerApplication>(*shell->instance, [raw] {
        // First of all: a start from now on must not hand over to a program that is ending. It
        // finds nobody listening, waits for this run's lock, let go of once the run has ended,
        // and then runs.
        raw->instance->stop_listening();
        if (auto written = write_window_state(raw->state_file, raw->window->state()); !written)
            std::fprintf(stderr, "%s\n", written.error().c_str());
    });
    shell->desktop = std::make_unique<Desktop>(Desktop { *shell->application, *shell->bridge, shell->notifier, shell->opener,
        shell->dialogs, shell->trash, *shell->window, shell->autostart, *shell->tray, shell->files });

    if (automation)
        g_signal_connect(parts.view, "close", G_CALLBACK(on_view_close), raw);
    shell->signal_watches = { g_unix_signal_add(SIGTERM, on_terminate, raw), g_unix_signal_add(SIGINT, on_terminate, raw) };

    int setup_exit = 0;
    SetupRun run { raw, &setup_exit, config.data_folder };
    g_idle_add(run_setup, &run);
    gtk_main();
    if (setup_exit == 0)
        wind_down(*shell);
    main_loop_ended();
    shell->instance->stop_listening();
    int code = setup_exit != 0 ? setup_exit : shell->application->exit_code();
    shell.reset();
    return code;
}

}
