/*
 * Builds the fixed table of the page's 41 commands and looks commands up in it by name. Each entry
 * pairs a name with how it runs, a shared list of argument specs and one function; the small
 * wrappers below give every command function the same signature by reading what it needs out of
 * Arguments under the keys its spec list names. The dispatcher finds an entry through
 * find_command, checks the call's arguments against the entry's specs, then calls body or task
 * according to runs, so a spec key and the key its wrapper reads must be spelled the same.
 */
#include "app/commands.hpp"

#include "app/check/check.hpp"
#include "app/games/adding.hpp"
#include "app/games/folder_commands.hpp"
#include "app/games/play.hpp"
#include "app/import/checker_import.hpp"
#include "app/games/library_commands.hpp"
#include "app/link/link_state.hpp"
#include "app/messages.hpp"
#include "app/saves/backup_commands.hpp"
#include "app/saves/saves_commands.hpp"
#include "app/scan/add_scanned.hpp"
#include "app/scan/scan_folder.hpp"
#include "app/update/update_commands.hpp"

#include <array>

namespace veskaro {

namespace {

using enum ArgKind;

// Argument spec lists, each shared by every command of that shape; an entry is a key of the call's
// arguments and the kind it must have. A command with this empty list reads no arguments.
constexpr std::array<ArgSpec, 0> NO_ARGS {};
constexpr std::array<ArgSpec, 1> ID { { { "id", Id } } };
constexpr std::array<ArgSpec, 1> INPUT { { { "input", Text } } };
constexpr std::array<ArgSpec, 1> ENTRY { { { "entry", FeedEntry } } };
constexpr std::array<ArgSpec, 1> QUERY { { { "query", Text } } };
// The version is OptionalText, so mark_installed receives it through optional_text and may get no
// version at all.
constexpr std::array<ArgSpec, 2> ID_VERSION { { { "id", Id }, { "version", OptionalText } } };
constexpr std::array<ArgSpec, 2> ID_NOTES { { { "id", Id }, { "notes", Text } } };
constexpr std::array<ArgSpec, 2> ID_RATING { { { "id", Id }, { "rating", Rating } } };
constexpr std::array<ArgSpec, 1> OPTIONAL_PATH { { { "path", OptionalText } } };
constexpr std::array<ArgSpec, 1> PATH { { { "path", Text } } };
constexpr std::array<ArgSpec, 1> ON { { { "on", Flag } } };
constexpr std::array<ArgSpec, 2> ID_BACKUP { { { "id", Id }, { "backupId", Text } } };
constexpr std::array<ArgSpec, 2> ID_INDEX { { { "id", Id }, { "index", Index } } };
// The update key is an OptionalFlag here and in ID_PATH_UPDATE; locate_game and set_game_folder
// both read it through flag.
constexpr std::array<ArgSpec, 2> ID_UPDATE { { { "id", Id }, { "update", OptionalFlag } } };
constexpr std::array<ArgSpec, 3> ID_PATH_UPDATE { { { "id", Id }, { "path", Text }, { "update", OptionalFlag } } };
// The picks are checked as ScanPicks but passed on as raw JSON through args.json, so add_scanned
// reads their structure itself.
constexpr std::array<ArgSpec, 1> PICKS { { { "picks", ScanPicks } } };

// Plain wrappers: each turns the checked Arguments into the typed parameters of one command
// function and returns its result unchanged; a wrapper whose command takes nothing leaves the
// Arguments unnamed.
CommandResult library_body(App& app, Arguments const&) { return library(app); }
CommandResult check_state_body(App& app, Arguments const&) { return check_state(app); }
CommandResult mark_installed_body(App& app, Arguments const& args) { return mark_installed(app, args.id(), args.optional_text("version")); }
CommandResult mark_played_body(App& app, Arguments const& args) { return mark_played(app, args.id()); }
CommandResult mark_not_installed_body(App& app, Arguments const& args) { return mark_not_installed(app, args.id()); }
CommandResult remove_game_body(App& app, Arguments const& args) { return remove_game(app, args.id()); }
CommandResult open_thread_body(App& app, Arguments const& args) { return open_thread(app, args.id()); }
CommandResult quit_body(App& app, Arguments const&) { return quit(app); }
CommandResult set_notes_body(App& app, Arguments const& args) { return set_notes(app, args.id(), args.text("notes")); }
CommandResult set_rating_body(App& app, Arguments const& args) { return set_rating(app, args.id(), args.rating("rating")); }
CommandResult app_info_body(App& app, Arguments const&) { return app_info(app); }
CommandResult open_data_folder_body(App& app, Arguments const&) { return open_data_folder(app); }
CommandResult browser_link_body(App& app, Arguments const&) { return browser_link(app); }
// set_browser_link runs on the runtime's blocking pool through runtime.blocking, so the task
// awaits it instead of blocking a runtime thread; the flag is read into the lambda before the
// hand-off and only app is taken by reference.
asio::awaitable<CommandResult> set_browser_link_task(App& app, Arguments const& args) { co_return co_await app.runtime.blocking([&app, on = args.flag("on")] { return set_browser_link(app, on); }); }
CommandResult open_extension_folder_body(App& app, Arguments const&) { return open_extension_folder(app); }
CommandResult f95checker_preview_body(App& app, Arguments const& args) { return f95checker_preview(app, args.optional_text("path")); }
// Task wrappers: each awaits its command's own coroutine and passes the result up; an exception
// from it reaches the dispatcher, which answers it as an internal error.
asio::awaitable<CommandResult> f95checker_pick_task(App& app, Arguments const&) { co_return co_await f95checker_pick(app); }
CommandResult f95checker_import_body(App& app, Arguments const& args) { return f95checker_import(app, args.text("path")); }
CommandResult play_body(App& app, Arguments const& args) { return play(app, args.id()); }
CommandResult back_up_now_body(App& app, Arguments const& args) { return back_up_now(app, args.id()); }
asio::awaitable<CommandResult> scan_folder_task(App& app, Arguments const& args) { co_return co_await scan_folder_command(app, args.optional_text("path")); }
CommandResult scan_stop_body(App& app, Arguments const&) { return scan_stop(app); }
asio::awaitable<CommandResult> add_scanned_task(App& app, Arguments const& args) { co_return co_await add_scanned_command(app, args.json("picks")); }
CommandResult set_update_auto_body(App& app, Arguments const& args) { return set_update_auto(app, args.flag("on")); }
CommandResult restart_to_update_body(App& app, Arguments const&) { return restart_to_update_command(app); }
CommandResult whats_new_body(App& app, Arguments const&) { return whats_new_command(app); }
CommandResult update_status_body(App& app, Arguments const&) { return update_status(app); }
asio::awaitable<CommandResult> check_for_update_task(App& app, Arguments const&) { co_return co_await check_for_update(app); }
asio::awaitable<CommandResult> add_game_task(App& app, Arguments const& args) { co_return co_await add_game_command(app, args.text("input")); }
asio::awaitable<CommandResult> add_found_task(App& app, Arguments const& args) { co_return co_await add_found_command(app, args.json("entry")); }
asio::awaitable<CommandResult> search_games_task(App& app, Arguments const& args) { co_return co_await search_games_command(app, args.text("query")); }
CommandResult check_now_body(App& app, Arguments const&) { return check_now(app); }
asio::awaitable<CommandResult> locate_game_task(App& app, Arguments const& args) { co_return co_await locate_game(app, args.id(), args.flag("update")); }
CommandResult set_game_folder_body(App& app, Arguments const& args) { return set_game_folder(app, args.id(), args.text("path"), args.flag("update")); }
CommandResult open_folder_body(App& app, Arguments const& args) { return open_folder(app, args.id()); }
CommandResult forget_folder_body(App& app, Arguments const& args) { return forget_folder(app, args.id()); }
asio::awaitable<CommandResult> bin_old_folder_task(App& app, Arguments const& args) { co_return co_await bin_old_folder(app, args.id()); }
CommandResult keep_old_folder_body(App& app, Arguments const& args) { return keep_old_folder(app, args.id()); }
CommandResult saves_body(App& app, Arguments const& args) { return show_saves(app, args.id()); }
CommandResult restore_backup_body(App& app, Arguments const& args) { return restore_backup(app, args.id(), args.text("backupId")); }
CommandResult open_save_folder_body(App& app, Arguments const& args) { return open_save_folder(app, args.id(), args.index("index")); }

// The table itself; its declared size must equal its entry count, 41. A Task entry fills task and
// leaves body null, an Inline or AtOnce entry fills body and leaves task at its default null, and
// the dispatcher calls only the pointer its runs names. Names are unique here; order matters only
// to find_command, which takes the first match.
constexpr std::array<Command, 41> COMMANDS { {
    { "library", Runs::Inline, NO_ARGS, library_body },
    { "check_state", Runs::Inline, NO_ARGS, check_state_body },
    { "add_game", Runs::Task, INPUT, nullptr, add_game_task },
    { "add_found", Runs::Task, ENTRY, nullptr, add_found_task },
    { "search_games", Runs::Task, QUERY, nullptr, search_games_task },
    { "mark_installed", Runs::Inline, ID_VERSION, mark_installed_body },
    { "mark_played", Runs::Inline, ID, mark_played_body },
    { "mark_not_installed", Runs::Inline, ID, mark_not_installed_body },
    { "remove_game", Runs::Inline, ID, remove_game_body },
    { "open_thread", Runs::Inline, ID, open_thread_body },
    // Not behind a long import: the program's end stops it between games instead.
    { "quit", Runs::AtOnce, NO_ARGS, quit_body },
    { "set_notes", Runs::Inline, ID_NOTES, set_notes_body },
    { "set_rating", Runs::Inline, ID_RATING, set_rating_body },
    { "f95checker_preview", Runs::Inline, OPTIONAL_PATH, f95checker_preview_body },
    { "f95checker_pick", Runs::Task, NO_ARGS, nullptr, f95checker_pick_task },
    { "f95checker_import", Runs::Inline, PATH, f95checker_import_body },
    { "app_info", Runs::Inline, NO_ARGS, app_info_body },
    { "open_data_folder", Runs::Inline, NO_ARGS, open_data_folder_body },
    { "set_update_auto", Runs::Inline, ON, set_update_auto_body },
    { "restart_to_update", Runs::Inline, NO_ARGS, restart_to_update_body },
    { "whats_new", Runs::Inline, NO_ARGS, whats_new_body },
    { "set_browser_link", Runs::Task, ON, nullptr, set_browser_link_task },
    { "saves", Runs::Inline, ID, saves_body },
    { "back_up_now", Runs::Inline, ID, back_up_now_body },
    { "restore_backup", Runs::Inline, ID_BACKUP, restore_backup_body },
    { "open_save_folder", Runs::Inline, ID_INDEX, open_save_folder_body },
    { "locate_game", Runs::Task, ID_UPDATE, nullptr, locate_game_task },
    { "set_game_folder", Runs::Inline, ID_PATH_UPDATE, set_game_folder_body },
    { "open_folder", Runs::Inline, ID, open_folder_body },
    { "forget_folder", Runs::Inline, ID, forget_folder_body },
    { "bin_old_folder", Runs::Task, ID, nullptr, bin_old_folder_task },
    { "keep_old_folder", Runs::Inline, ID, keep_old_folder_body },
    { "scan_folder", Runs::Task, OPTIONAL_PATH, nullptr, scan_folder_task },
    { "scan_stop", Runs::Inline, NO_ARGS, scan_stop_body },
    { "add_scanned", Runs::Task, PICKS, nullptr, add_scanned_task },
    { "play", Runs::Inline, ID, play_body },
    { "check_now", Runs::Inline, NO_ARGS, check_now_body },
    { "update_status", Runs::Inline, NO_ARGS, update_status_body },
    { "check_for_update", Runs::Task, NO_ARGS, nullptr, check_for_update_task },
    { "browser_link", Runs::Inline, NO_ARGS, browser_link_body },
    { "open_extension_folder", Runs::Inline, NO_ARGS, open_extension_folder_body },
} };

}

// A view of the whole static table, valid for the whole run, so callers may keep it.
std::span<Command const> commands()
{
    return COMMANDS;
}

// Linear scan over the entries with an exact string_view comparison, so "Library" or "library "
// finds nothing; the pointer points into the static table, and null means no such command, which
// dispatch_command answers by returning false.
Command const* find_command(std::string_view name)
{
    for (auto const& command : COMMANDS) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

}
