#pragma once

// The host bridge between the page and the application: commands with one reply each (script
// messages with reply; the library is read through the veskaro:// scheme instead, scheme.hpp),
// events in order (evaluated on the main thread), and the window's own actions and notifications.

#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.hpp"

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace veskaro::platform {

// What the page's title bar asks of the window; all run on the main thread.
struct WindowActions {
    std::function<bool()> is_maximized;
    std::function<void()> minimize;
    std::function<void()> toggle_maximize;
    std::function<void()> close;
    std::function<void()> start_dragging;
};

using CommandHandler = std::function<void(std::string const& name, nlohmann::ordered_json const& args, Reply reply)>;

// How deep the arguments of one command may nest. Deeper values are refused while the message
// is parsed: copying or walking them recursively would overflow the stack.
inline constexpr int max_argument_depth = 256;

struct CommandMessage {
    std::string name;
    nlohmann::ordered_json args;
};

// Reads a command message {"name": text, "args": object}; a malformed or too deeply nested
// message is answered with the refusal text.
std::expected<CommandMessage, std::string> parse_command_message(std::string const& text);

// The answer text the page parses: {"ok": value} or {"error": "text"}.
std::string answer_text(CommandResult const& result);

// The script that hands one event to the page: the message travels as a JSON string literal
// and is parsed by the page, never evaluated.
std::string event_script(std::string_view event, nlohmann::ordered_json const& payload, bool host_event);

class Bridge final : public EventSink {
public:
    // `on_page_event` is told of every application event as it is sent, on the sending thread.
    Bridge(WebKitUserContentManager* manager, WindowActions actions, std::function<void()> on_page_event = {});
    ~Bridge() override;
    Bridge(Bridge const&) = delete;
    Bridge& operator=(Bridge const&) = delete;

    // Commands before this is called are refused (the program is still setting up).
    void set_command_handler(CommandHandler handler);
    void attach(WebKitWebView* view);

    // Application events ("library:changed"...); from any thread, delivered in order.
    void emit(std::string_view event, nlohmann::ordered_json const& payload) override;
    // The host's own notifications: "resized", "focus", "drag-drop".
    void emit_host(std::string_view event, nlohmann::ordered_json const& payload);

    // Runs one command of the page, however it arrived; refused while the program sets up.
    void run_command(std::string const& name, nlohmann::ordered_json const& args, Reply reply);

    // Internal: called by the signal handlers.
    void on_command_message(std::string const& text, Reply reply);
    void on_window_message(std::string const& text, Reply reply);

private:
    void queue(std::string script);
    void flush();

    WebKitUserContentManager* m_manager;
    WebKitWebView* m_view { nullptr };
    WindowActions m_actions;
    std::function<void()> m_on_page_event;
    CommandHandler m_commands;
    std::mutex m_mutex;
    std::vector<std::string> m_pending;
    bool m_flush_scheduled { false };
};

}
