#include "platform/bridge.hpp"

#include <webkit2/webkit2.h>

#include "platform/bridge_script.hpp"
#include "platform/main_thread.hpp"
#include "platform/settle_once.hpp"

namespace veskaro::platform {

namespace {

using Json = nlohmann::ordered_json;

std::string dump(Json const& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// One reply of WebKit, settled on the main thread with the answer's text.
//
// The text goes as the reply's error message, the one reply WebKit takes as plain text; the page's
// script tells it from WebKit's own failures (bridge_script.cpp). A value would need a JavaScript
// context kept until the answer, and the only one at hand is the one WebKit lends the message and
// drops after ten idle seconds. Kept for a late answer, it outlived that and lived on beside
// WebKit's next one; releasing it then tore down its VM and crashed the program.
Reply make_reply(WebKitScriptMessageReply* message_reply)
{
    auto* reply = webkit_script_message_reply_ref(message_reply);
    return settle_once([reply](CommandResult result) {
        run_on_main([reply, text = answer_text(result)] {
            webkit_script_message_reply_return_error_message(reply, text.c_str());
            webkit_script_message_reply_unref(reply);
        });
    });
}

// Parses a message of the page, discarding every value nested deeper than `max_depth` before
// it is built; `too_deep` tells whether anything was discarded.
Json parse_limited(std::string const& text, int max_depth, bool& too_deep)
{
    too_deep = false;
    Json::parser_callback_t limit = [max_depth, &too_deep](int depth, Json::parse_event_t event, Json&) {
        if (depth <= max_depth || (event != Json::parse_event_t::object_start && event != Json::parse_event_t::array_start))
            return true;
        too_deep = true;
        return false;
    };
    return Json::parse(text, limit, false);
}

std::string message_text(JSCValue* value)
{
    if (!jsc_value_is_string(value))
        return {};
    gchar* text = jsc_value_to_string(value);
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
}

gboolean on_command(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data)
{
    static_cast<Bridge*>(data)->on_command_message(message_text(value), make_reply(reply));
    return TRUE;
}

gboolean on_window(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data)
{
    static_cast<Bridge*>(data)->on_window_message(message_text(value), make_reply(reply));
    return TRUE;
}

}

std::expected<CommandMessage, std::string> parse_command_message(std::string const& text)
{
    // Depths count from the message object (0), so the arguments object is at 1 and their
    // deepest allowed value at max_argument_depth.
    bool too_deep = false;
    auto message = parse_limited(text, max_argument_depth, too_deep);
    if (!message.is_object() || !message.contains("name") || !message["name"].is_string())
        return std::unexpected(std::string("The command message was malformed."));
    auto name = message["name"].get<std::string>();
    if (too_deep)
        return std::unexpected("invalid arguments for command " + name + ": nested deeper than " + std::to_string(max_argument_depth) + " levels");
    auto args = message.contains("args") ? std::move(message["args"]) : Json::object();
    return CommandMessage { std::move(name), std::move(args) };
}

std::string answer_text(CommandResult const& result)
{
    if (!result)
        return dump(Json { { "error", result.error() } });
    // An answer written as text (the library) has not been through nlohmann's checks. WebKit turns
    // a string that is not UTF-8 into an empty one, which the page cannot parse and would show as
    // an empty library: the command fails instead, with a message the page can show.
    auto const& text = result->dump();
    if (!g_utf8_validate_len(text.data(), static_cast<gsize>(text.size()), nullptr))
        return dump(Json { { "error", "The answer held text that could not be sent to the window." } });
    return "{\"ok\":" + text + "}";
}

std::string event_script(std::string_view event, Json const& payload, bool host_event)
{
    Json message { { "event", event }, { "payload", payload } };
    if (host_event)
        message["host"] = true;
    // ensure_ascii keeps the literal free of line separators that would end a JS string.
    auto literal = Json(dump(message)).dump(-1, ' ', true, Json::error_handler_t::replace);
    return "window.__veskaroHostReceive && window.__veskaroHostReceive(" + literal + ");";
}

Bridge::Bridge(WebKitUserContentManager* manager, WindowActions actions, std::function<void()> on_page_event)
    : m_manager(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager)))
    , m_actions(std::move(actions))
    , m_on_page_event(std::move(on_page_event))
{
    auto source = std::string(bridge_script());
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_manager, script);
    webkit_user_script_unref(script);

    g_signal_connect(m_manager, "script-message-with-reply-received::veskaro", G_CALLBACK(on_command), this);
    g_signal_connect(m_manager, "script-message-with-reply-received::veskaroWindow", G_CALLBACK(on_window), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(m_manager, command_handler_name, nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(m_manager, window_handler_name, nullptr);
}

Bridge::~Bridge()
{
    g_signal_handlers_disconnect_by_data(m_manager, this);
    g_object_unref(m_manager);
}

void Bridge::set_command_handler(CommandHandler handler)
{
    m_commands = std::move(handler);
}

void Bridge::attach(WebKitWebView* view)
{
    m_view = view;
}

void Bridge::on_command_message(std::string const& text, Reply reply)
{
    auto message = parse_command_message(text);
    if (!message) {
        reply(std::unexpected(std::move(message).error()));
        return;
    }
    run_command(message->name, message->args, std::move(reply));
}

void Bridge::run_command(std::string const& name, Json const& args, Reply reply)
{
    if (!m_commands) {
        reply(std::unexpected(std::string("Veskaro is still starting.")));
        return;
    }
    m_commands(name, args, std::move(reply));
}

void Bridge::on_window_message(std::string const& text, Reply reply)
{
    bool too_deep = false;
    auto message = parse_limited(text, 1, too_deep);
    std::string action = message.is_object() && message.contains("action") && message["action"].is_string()
        ? message["action"].get<std::string>()
        : std::string();
    if (action == "isMaximized") {
        reply(Json(m_actions.is_maximized && m_actions.is_maximized()));
        return;
    }
    std::function<void()> const* run = action == "minimize" ? &m_actions.minimize
        : action == "toggleMaximize"                     ? &m_actions.toggle_maximize
        : action == "close"                              ? &m_actions.close
        : action == "startDragging"                      ? &m_actions.start_dragging
                                                         : nullptr;
    if (run == nullptr) {
        reply(std::unexpected(std::string("The window action was malformed.")));
        return;
    }
    if (*run)
        (*run)();
    reply(Json(nullptr));
}

void Bridge::emit(std::string_view event, Json const& payload)
{
    if (m_on_page_event)
        m_on_page_event();
    queue(event_script(event, payload, false));
}

void Bridge::emit_host(std::string_view event, Json const& payload)
{
    queue(event_script(event, payload, true));
}

void Bridge::queue(std::string script)
{
    bool schedule = false;
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(script));
        schedule = !m_flush_scheduled;
        m_flush_scheduled = true;
    }
    if (on_main_thread())
        flush();
    else if (schedule)
        run_on_main([this] { flush(); });
}

void Bridge::flush()
{
    std::vector<std::string> scripts;
    {
        std::lock_guard lock(m_mutex);
        scripts.swap(m_pending);
        m_flush_scheduled = false;
    }
    if (m_view == nullptr)
        return;
    for (auto const& script : scripts)
        webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr, nullptr, nullptr);
}

}
