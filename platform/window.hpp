#pragma once

// The main window: undecorated, with resize grips at its edges and the web view inside.

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/platform.hpp"
#include "platform/window_state.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace veskaro::platform {

struct DesktopConfig;

struct WindowEvents {
    std::function<void()> close_requested; // the window's close (Alt+F4, the system's close)
    std::function<void(int width, int height)> resized;
    std::function<void(bool focused)> focus_changed;
};

class GtkMainWindow final : public MainWindow {
public:
    GtkMainWindow(DesktopConfig const& config, std::optional<WindowState> saved, WebKitWebView* view, WindowEvents events);
    ~GtkMainWindow() override;
    GtkMainWindow(GtkMainWindow const&) = delete;
    GtkMainWindow& operator=(GtkMainWindow const&) = delete;

    // From any thread.
    void show() override;
    void hide() override;
    bool is_visible() override;
    bool is_focused() override;

    // Main thread only.
    bool is_maximized() const;
    void minimize();
    void toggle_maximize();
    void start_dragging();
    WindowState state();
    GtkWidget* widget() const { return m_window; }

    // Internal: called by the signal handlers.
    void remember_press(unsigned button, double root_x, double root_y, unsigned time);
    void remember_geometry();
    void set_maximized_flag(bool maximized) { m_maximized = maximized; }
    WindowEvents const& events() const { return m_events; }

private:
    GtkWidget* m_window;
    WebKitWebView* m_view;
    WindowEvents m_events;
    WindowState m_normal; // size and position while neither maximized nor fullscreen
    bool m_maximized { false };
    bool m_has_position { false };
    unsigned m_press_button { 1 };
    double m_press_x { 0 };
    double m_press_y { 0 };
    unsigned m_press_time { 0 };
};

}
