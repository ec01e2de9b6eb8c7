#include "app/tray/tray.hpp"

#include "app/check/check.hpp"
#include "app/dispatcher.hpp"
#include "app/messages.hpp"

#include <core/store/card.hpp>
#include <core/store/store.hpp>
#include <core/util/try.hpp>

#include <algorithm>

namespace veskaro {

namespace {

using platform::TrayItem;

// What one read of the library gives the tray; none when the library can't be read.
struct TrayCounts {
    std::size_t updates = 0;
    std::size_t new_to_play = 0;
    std::vector<TrayGame> play;
};

// The games the Play submenu may show: those with a file to start, in the submenu's order, at
// most as many as it shows. A refresh follows every write to the library, so SQLite picks them
// (a bounded sort) rather than every game being read; the titles compare by their stored bytes.
DbResult<std::vector<Game>> read_play_candidates(Database& db)
{
    auto statement = TRY(db.prepare("SELECT id, title, launch_path, last_played FROM games WHERE launch_path IS NOT NULL"
                                    " ORDER BY coalesce(last_played, 0) DESC, title, id LIMIT ?1"));
    TRY_VOID(statement.bind_integer(1, static_cast<std::int64_t>(TRAY_PLAY_LIMIT)));
    std::vector<Game> games;
    while (TRY(statement.step())) {
        Game game;
        game.id = TRY(statement.integer(0));
        game.title = TRY(statement.text(1));
        game.launch_path = TRY(statement.optional_text(2));
        game.last_played = TRY(statement.optional_integer(3));
        games.push_back(std::move(game));
    }
    return games;
}

std::optional<TrayCounts> read_tray_counts(App& app)
{
    auto library = lock_library(app.state);
    if (!library)
        return std::nullopt;
    auto const standings = standing_counts(library->database());
    if (!standings)
        return std::nullopt;
    auto const playable = read_play_candidates(library->database());
    if (!playable)
        return std::nullopt;
    library->unlock();
    return TrayCounts { standings->updates, standings->new_to_play, play_list(*playable) };
}

// Sets the whole menu from what the tray shows; the desktop changes only the items that differ.
void show_menu(App& app, TrayShown const& shown)
{
    app.desktop.tray.set_menu(tray_menu(shown));
}

// The thread id of a "play:" item; none when the rest is not a decimal number.
std::optional<std::uint64_t> play_item_id(std::string_view item_id)
{
    constexpr std::string_view prefix = "play:";
    if (!item_id.starts_with(prefix))
        return std::nullopt;
    return read_unsigned_decimal(item_id.substr(prefix.size()));
}

// Runs a command of the page for a menu item and shows its failure as a notification titled so.
void run_for_item(App& app, std::string const& command, nlohmann::ordered_json args, std::string failure_title)
{
    (void)dispatch_command(app, command, std::move(args), [&app, failure_title = std::move(failure_title)](platform::CommandResult result) {
        if (!result)
            notify(app, failure_title, result.error());
    });
}

void switch_autostart(App& app)
{
    auto& autostart = app.desktop.autostart;
    bool const on = autostart.is_enabled();
    (void)autostart.set_enabled(!on);
    bool const now_on = autostart.is_enabled();
    app.state.tray.with([&](TrayShown& shown) {
        shown.autostart = now_on;
        if (shown.menu_built)
            show_menu(app, shown);
    });
}

}

std::string tray_tooltip(std::size_t updates, std::size_t new_to_play)
{
    if (updates == 0 && new_to_play == 0)
        return "Veskaro · nothing new";
    std::string tooltip = "Veskaro";
    if (updates > 0)
        tooltip += " · " + std::to_string(updates) + (updates == 1 ? " update" : " updates");
    if (new_to_play > 0)
        tooltip += " · " + std::to_string(new_to_play) + " new to play";
    return tooltip;
}

std::vector<TrayGame> play_list(std::span<Game const> games)
{
    std::vector<Game const*> playable;
    for (auto const& game : games) {
        if (game.launch_path)
            playable.push_back(&game);
    }
    // std::string compares bytes as unsigned values, so upper-case letters come before lower-case
    // ones and a prefix comes before the longer title.
    std::ranges::stable_sort(playable, [](Game const* a, Game const* b) {
        auto const played_a = a->last_played.value_or(0);
        auto const played_b = b->last_played.value_or(0);
        if (played_a != played_b)
            return played_a > played_b;
        return a->title < b->title;
    });
    std::vector<TrayGame> list;
    for (auto const* game : playable | std::views::take(TRAY_PLAY_LIMIT))
        list.push_back({ game->id, game->title });
    return list;
}

std::vector<TrayItem> tray_menu(TrayShown const& shown)
{
    std::vector<TrayItem> menu;
    if (shown.update) {
        menu.push_back({ .id = TRAY_UPDATE_ID, .label = "Restart to update to " + *shown.update });
        menu.push_back({ .id = "", .label = "" });
    }
    menu.push_back({ .id = TRAY_OPEN_ID, .label = "Open Veskaro" });
    TrayItem play { .id = TRAY_PLAY_ID, .label = "Play", .enabled = !shown.play.empty() };
    for (auto const& game : shown.play)
        play.children.push_back({ .id = "play:" + std::to_string(static_cast<std::uint64_t>(game.id)), .label = game.title });
    menu.push_back(std::move(play));
    menu.push_back({ .id = TRAY_CHECK_ID, .label = "Check for updates now" });
    menu.push_back({ .id = "", .label = "" });
    menu.push_back({ .id = TRAY_AUTOSTART_ID, .label = "Start at login", .checked = shown.autostart });
    menu.push_back({ .id = "", .label = "" });
    menu.push_back({ .id = TRAY_QUIT_ID, .label = "Quit Veskaro" });
    return menu;
}

void build_tray(App& app)
{
    bool const autostart = app.desktop.autostart.is_enabled();
    app.state.tray.with([&](TrayShown& shown) {
        shown.autostart = autostart;
        shown.menu_built = true;
        show_menu(app, shown);
    });
}

void refresh_tray(App& app)
{
    auto const counts = read_tray_counts(app);
    auto const tooltip = counts ? tray_tooltip(counts->updates, counts->new_to_play) : tray_tooltip(0, 0);
    bool const attention = counts && counts->updates + counts->new_to_play > 0;
    // One hold from the comparison to the change, so that two refreshes at once change the tray
    // one after the other.
    app.state.tray.with([&](TrayShown& shown) {
        if (shown.tooltip != tooltip) {
            shown.tooltip = tooltip;
            app.desktop.tray.set_tooltip(tooltip);
        }
        if (shown.attention != attention) {
            shown.attention = attention;
            app.desktop.tray.set_attention(attention);
        }
        if (!shown.menu_built || !counts || shown.play == counts->play)
            return;
        shown.play = counts->play;
        show_menu(app, shown);
    });
}

void request_tray_refresh(App& app)
{
    if (app.state.tray_refresh_queued.exchange(true))
        return;
    app.runtime.run_serial([&app] {
        // Cleared before the read, so that a write during it queues one more refresh.
        app.state.tray_refresh_queued = false;
        refresh_tray(app);
    });
}

void show_tray_update(App& app, std::optional<std::string> version)
{
    app.state.tray.with([&](TrayShown& shown) {
        if (shown.update == version)
            return;
        shown.update = std::move(version);
        if (shown.menu_built)
            show_menu(app, shown);
    });
}

void on_tray_item(App& app, std::string const& item_id)
{
    if (item_id == TRAY_OPEN_ID) {
        show_main_window(app);
    } else if (item_id == TRAY_QUIT_ID) {
        app.desktop.application.quit(0);
    } else if (item_id == TRAY_CHECK_ID) {
        start_check(app);
    } else if (item_id == TRAY_UPDATE_ID) {
        run_for_item(app, "restart_to_update", nlohmann::ordered_json::object(), "Veskaro can't update yet");
    } else if (item_id == TRAY_AUTOSTART_ID) {
        switch_autostart(app);
    } else if (auto const id = play_item_id(item_id)) {
        // Started as the page's `play` command starts a game, through the same path.
        run_for_item(app, "play", nlohmann::ordered_json { { "id", *id } }, "Couldn't start the game");
    }
}

}
