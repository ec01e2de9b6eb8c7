/*
 * Switches the browser link server on and off and reports its state. The choice is stored in the
 * library's meta table under LINK_OFF_KEY, where the key's presence means off. The running server
 * task and its last error sit in app.link behind `with` accessors. set_browser_link writes the
 * choice, starts or stops the task, waits SWITCH_SETTLE, and then reads the status back.
 */
#include "app/link/link_state.hpp"

#include "app/link/server.hpp"
#include "app/messages.hpp"

#include <core/store/store.hpp>
#include <core/text/unicode.hpp>

#include <chrono>
#include <system_error>
#include <thread>

namespace veskaro {

namespace {

// Long enough for a starting server to have tried its bind and an aborted one to have let go of
// the port before the status is read.
constexpr auto SWITCH_SETTLE = std::chrono::milliseconds(150);

constexpr char const* LINK_OFF_KEY = "browser_link_off";

}

void set_link_error(App& app, std::optional<std::string> error)
{
    app.link.error.with([&error](std::optional<std::string>& stored) { stored = std::move(error); });
}

void start_link_server(App& app)
{
    app.link.task.with([&app](std::shared_ptr<LinkTask>& task) {
        // A running task is kept, so starting twice makes no second server; a finished one is
        // replaced.
        if (task && !task->finished())
            return;
        task = serve_browser_link(app);
    });
}

void stop_link_server(App& app)
{
    // The task is taken out inside the accessor and aborted outside it.
    auto task = app.link.task.with([](std::shared_ptr<LinkTask>& stored) { return std::exchange(stored, nullptr); });
    if (task)
        task->abort();
    // A stopped link shows no error.
    set_link_error(app, std::nullopt);
}

LinkStatus link_status(App& app)
{
    LinkStatus status;
    status.error = app.link.error.with([](std::optional<std::string>& error) { return error; });
    status.on = !is_browser_link_off(app);
    status.port = app.link.options.port;
    if (auto folder = find_extension_folder(app))
        status.extension_dir = text::path_to_text(*folder);
    return status;
}

nlohmann::ordered_json link_status_to_json(LinkStatus const& status)
{
    nlohmann::ordered_json json;
    json["on"] = status.on;
    json["error"] = status.error ? nlohmann::ordered_json(*status.error) : nlohmann::ordered_json(nullptr);
    json["port"] = status.port;
    json["extensionDir"] = status.extension_dir ? nlohmann::ordered_json(*status.extension_dir) : nlohmann::ordered_json(nullptr);
    return json;
}

std::optional<std::filesystem::path> find_extension_folder(App& app)
{
    auto const& resources = app.link.options.resource_folder;
    if (!resources)
        return std::nullopt;
    auto folder = *resources / "extension";
    std::error_code error;
    // The folder counts only when its manifest.json is a regular file; a missing one, or one that
    // cannot be checked, answers none.
    if (!std::filesystem::is_regular_file(folder / "manifest.json", error))
        return std::nullopt;
    return folder;
}

CommandResult browser_link(App& app)
{
    return link_status_to_json(link_status(app));
}

CommandResult set_browser_link(App& app, bool on)
{
    {
        // The lock is held only for the write. It is released at the block's end, before the
        // server is started or stopped.
        auto library = lock_library(app.state);
        if (!library)
            return std::unexpected(std::move(library).error());
        auto written = on ? meta_delete(library->database(), LINK_OFF_KEY) : meta_set(library->database(), LINK_OFF_KEY, "1");
        if (!written)
            return std::unexpected(db_error_text(written.error().message));
    }
    if (on)
        start_link_server(app);
    else
        stop_link_server(app);
    // This blocks the calling thread, so that the status read next can show the bind's error or
    // the stopped state.
    std::this_thread::sleep_for(SWITCH_SETTLE);
    return browser_link(app);
}

CommandResult open_extension_folder(App& app)
{
    auto folder = find_extension_folder(app);
    if (!folder)
        return std::unexpected(std::string("The extension's files aren't in Veskaro's folder. Reinstall Veskaro."));
    if (auto opened = app.desktop.opener.open(text::path_to_text(*folder)); !opened)
        return std::unexpected("Couldn't open the folder: " + error_text(opened.error()));
    return nlohmann::ordered_json(nullptr);
}

}
