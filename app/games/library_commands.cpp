#include "app/games/library_commands.hpp"

#include "app/check/cover_cache.hpp"
#include "app/events.hpp"
#include "app/messages.hpp"

#include <core/store/card.hpp>
#include <core/store/store.hpp>
#include <core/text/unicode.hpp>
#include <core/util/try.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>
#include <type_traits>

namespace veskaro {

namespace {

using Json = nlohmann::ordered_json;

// Takes the library lock for one command; its failure is already the page's text.
std::expected<LibraryGuard, std::string> lock(App& app)
{
    return lock_library(app.state);
}

// The game with that id, or the text for a database failure or a game not in the library.
std::expected<Game, std::string> game_in_library(LibraryGuard& library, std::int64_t id)
{
    auto game = TRY(with_text(get_game(library.database(), id)));
    if (!game)
        return std::unexpected(not_in_library());
    return std::move(*game);
}

// Ends a write command: the lock released first, because the tray reads the library again.
CommandResult changed(App& app, LibraryGuard& library)
{
    library.unlock();
    notify_library_changed(app);
    return Json(nullptr);
}

// Ends a write to one game: its card read before the lock is released, then sent with the
// notice, so that the page need not read every game again (at tens of thousands of games that
// read and its way into the page take seconds). A game that can't be read is announced as any
// change is, and the page reads the library.
CommandResult changed(App& app, LibraryGuard& library, std::int64_t id)
{
    auto game = get_game(library.database(), id);
    library.unlock();
    if (!game || !*game) {
        notify_library_changed(app);
        return Json(nullptr);
    }
    auto card = game_card(std::move(**game));
    // Read after the library's lock is released: the two locks are never held together.
    card.running = app.state.running_games.with([id](RunningGames& games) { return games.contains(id); });
    notify_game_changed(app, card_json(card));
    return Json(nullptr);
}

// Whether `path` lies strictly below `folder`; both must already be canonical.
bool lies_inside(std::filesystem::path const& path, std::filesystem::path const& folder)
{
    auto [folder_end, path_at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folder_end == folder.end() && path_at != path.end();
}

// Deletes a game's cached cover only when its real path, links resolved, lies inside the covers
// folder: a stored path may be stale or edited, and removing a game must never delete a file
// elsewhere. Failures are ignored, as the game goes anyway.
void delete_cover_file(std::filesystem::path const& covers_dir, std::string const& cover_file)
{
    std::error_code error;
    auto covers = std::filesystem::canonical(covers_dir, error);
    if (error)
        return;
    auto real = std::filesystem::canonical(std::filesystem::path(cover_file), error);
    if (error || !lies_inside(real, covers))
        return;
    if (std::filesystem::is_directory(real, error))
        return;
    std::filesystem::remove(real, error);
}

}

std::optional<std::int64_t> parse_unix_secs(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::string digits = negative ? "-" + std::string(text) : std::string(text);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

CommandResult library(App& app)
{
    // Copied first: the running games have a lock of their own, never held with the library's.
    auto const running = app.state.running_games.with([](RunningGames& games) { return games; });
    auto library = TRY(lock(app));
    auto cards = TRY(with_text(library_cards_json(library.database(), [&running](std::int64_t id) { return running.contains(id); })));
    return platform::Answer::from_json_text(std::move(cards));
}

std::optional<std::int64_t> last_check_time(App& app)
{
    auto text = read_meta(app, "last_check");
    if (!text)
        return std::nullopt;
    return parse_unix_secs(*text);
}

asio::awaitable<std::optional<std::int64_t>> last_check_time_in_task(App& app)
{
    auto text = co_await read_meta_in_task(app, "last_check");
    if (!text)
        co_return std::nullopt;
    co_return parse_unix_secs(*text);
}

CommandResult check_state(App& app)
{
    Json state;
    state["running"] = app.state.checking.load();
    auto last = last_check_time(app);
    state["lastChecked"] = last ? Json(*last) : Json(nullptr);
    return state;
}

CommandResult mark_installed(App& app, std::int64_t id, std::optional<std::string> const& version)
{
    auto library = TRY(lock(app));
    auto game = TRY(game_in_library(library, id));
    TRY_VOID(with_text(set_installed_version(library.database(), id, version.value_or(game.latest_version))));
    return changed(app, library, id);
}

CommandResult mark_played(App& app, std::int64_t id)
{
    auto library = TRY(lock(app));
    auto game = TRY(game_in_library(library, id));
    auto played = game.installed_version.value_or(game.latest_version);
    TRY_VOID(with_text(set_installed_version(library.database(), id, played)));
    TRY_VOID(with_text(set_played_version(library.database(), id, played)));
    return changed(app, library, id);
}

CommandResult mark_not_installed(App& app, std::int64_t id)
{
    auto library = TRY(lock(app));
    TRY_VOID(with_text(set_installed_version(library.database(), id, std::nullopt)));
    return changed(app, library, id);
}

CommandResult set_rating(App& app, std::int64_t id, std::uint8_t rating)
{
    auto library = TRY(lock(app));
    TRY_VOID(with_text(set_game_rating(library.database(), id, rating)));
    return changed(app, library, id);
}

CommandResult set_notes(App& app, std::int64_t id, std::string const& notes)
{
    auto library = TRY(lock(app));
    TRY_VOID(with_text(set_game_notes(library.database(), id, text::trim_white_space(notes))));
    return changed(app, library, id);
}

CommandResult remove_game(App& app, std::int64_t id)
{
    auto library = TRY(lock(app));
    auto game = TRY(with_text(get_game(library.database(), id)));
    if (game && game->cover_file)
        delete_cover_file(app.state.covers_dir, *game->cover_file);
    TRY_VOID(with_text(delete_game(library.database(), id)));
    // Older covers of other kinds and one a download had just written go too.
    remove_cover_files(app.state.covers_dir, id);
    return changed(app, library);
}

std::string thread_url(std::int64_t id)
{
    return std::string(FORUM_WEB_BASE) + "/threads/" + std::to_string(static_cast<std::uint64_t>(id)) + "/";
}

CommandResult open_thread(App& app, std::int64_t id)
{
    if (auto opened = app.desktop.opener.open(thread_url(id)); !opened)
        return std::unexpected("Couldn't open your browser: " + error_text(opened.error()));
    return Json(nullptr);
}

namespace {

// The host name of an address: what lies between "://" (with any user part) and the port or path.
std::string host_of(std::string_view url)
{
    auto const scheme = url.find("://");
    std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (auto const at = rest.rfind('@'); at != std::string_view::npos)
        rest.remove_prefix(at + 1);
    if (rest.starts_with('['))
        return std::string(rest.substr(0, rest.find(']') + 1));
    return std::string(rest.substr(0, rest.find(':')));
}

}

CommandResult app_info(App& app)
{
    Json info;
    info["version"] = APP_VERSION;
    info["dataDir"] = text::path_to_text(app.state.data_dir);
    info["homeDir"] = text::path_to_text(app.state.home_dir);
    // The host the self-updater really asks, so that what the page tells the user cannot drift from it.
    info["releaseHost"] = host_of(app.self_update.updater.feed_url);
    return info;
}

CommandResult open_data_folder(App& app)
{
    if (auto opened = app.desktop.opener.open(text::path_to_text(app.state.data_dir)); !opened)
        return std::unexpected("Couldn't open the folder: " + error_text(opened.error()));
    return Json(nullptr);
}

CommandResult quit(App& app)
{
    auto& application = app.desktop.application;
    application.run_on_main([&application] { application.quit(0); });
    return Json(nullptr);
}

}
