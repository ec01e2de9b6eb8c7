/*
 * Reads and writes the saved main window state as a JSON object whose "main" member holds width,
 * height, optional x and y, and three flags. Reading is lenient. Anything read_small_file refuses,
 * text that is not an object with an object "main", or a missing or non-positive size yields no
 * state at all. Bad position or flag members fall back to none or false. Writing emits every
 * member, with null for a missing position, and hands the text to write_file_durably.
 */
#include "platform/window_state.hpp"

#include <nlohmann/json.hpp>

#include "platform/file_write.hpp"

#include <base/small_file.hpp>

namespace veskaro::platform {

namespace fs = std::filesystem;

namespace {

// Far more than the state of one window takes.
constexpr std::size_t max_state_size = 64 * 1024;

// Accepts only JSON integers within plus or minus one million, so the static_cast to int cannot
// overflow. A float like 10.5, a string, or 2000000 all give none.
std::optional<int> int_member(nlohmann::json const& object, char const* key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    auto value = it->get<long long>();
    if (value < -1'000'000 || value > 1'000'000)
        return std::nullopt;
    return static_cast<int>(value);
}

// Anything but a JSON true reads as false, including a missing key or the string "true".
bool bool_member(nlohmann::json const& object, char const* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

}

std::optional<WindowState> read_window_state(fs::path const& file)
{
    // A folder, a device or a read error in its place counts as nothing saved, like a damaged file.
    auto text = read_small_file(file, max_state_size);
    if (!text)
        return std::nullopt;
    // With exceptions turned off, parse returns a discarded value on bad text. That value is not
    // an object, so it takes the early return below.
    auto root = nlohmann::json::parse(*text, nullptr, false);
    if (!root.is_object() || !root.contains("main") || !root["main"].is_object())
        return std::nullopt;
    auto const& main = root["main"];
    auto width = int_member(main, "width");
    auto height = int_member(main, "height");
    if (!width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    WindowState state;
    state.width = *width;
    state.height = *height;
    state.x = int_member(main, "x");
    state.y = int_member(main, "y");
    // A position is kept only as a pair: x without y drops both, and the system then places the
    // window.
    if (!state.x || !state.y)
        state.x = state.y = std::nullopt;
    state.maximized = bool_member(main, "maximized");
    state.decorated = bool_member(main, "decorated");
    state.fullscreen = bool_member(main, "fullscreen");
    return state;
}

std::expected<void, std::string> write_window_state(fs::path const& file, WindowState const& state)
{
    nlohmann::ordered_json main { { "width", state.width }, { "height", state.height } };
    // A missing coordinate is written as null, which int_member reads back as none because null is
    // not an integer.
    main["x"] = state.x ? nlohmann::ordered_json(*state.x) : nlohmann::ordered_json(nullptr);
    main["y"] = state.y ? nlohmann::ordered_json(*state.y) : nlohmann::ordered_json(nullptr);
    main["maximized"] = state.maximized;
    main["decorated"] = state.decorated;
    main["fullscreen"] = state.fullscreen;
    nlohmann::ordered_json root { { "main", main } };

    return write_file_durably(file, root.dump());
}

}
