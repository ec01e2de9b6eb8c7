#pragma once

// The main window's size, position and maximized state across runs (".window-state.json" in the
// per-user application folder). Visibility is never saved: the application decides it.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace veskaro::platform {

inline constexpr char const* window_state_file_name = ".window-state.json";

struct WindowState {
    int width { 1280 };
    int height { 800 };
    std::optional<int> x {}; // none: the system places the window
    std::optional<int> y {};
    bool maximized { false };
    bool decorated { false };
    bool fullscreen { false };
};

// The saved state of the window "main"; none when the file is missing or unreadable, or when it
// holds no usable size.
std::optional<WindowState> read_window_state(std::filesystem::path const& file);

// Writes through a temporary file renamed into place; creates the folder when missing.
std::expected<void, std::string> write_window_state(std::filesystem::path const& file, WindowState const& state);

}
