#include "app/check/cover_cache.hpp"

#include "app/messages.hpp"

#include <core/f95/cover.hpp>
#include <core/store/store.hpp>
#include <core/text/unicode.hpp>

#include <core/util/try.hpp>

#include <base/atomic_file.hpp>

#include <charconv>
#include <map>
#include <optional>
#include <vector>
#include <system_error>

namespace veskaro {

namespace {

// The game's cover address when its cover should be fetched now; none otherwise.
asio::awaitable<std::optional<std::string>> cover_to_fetch(AppState& state, std::int64_t id)
{
    std::optional<Game> game;
    {
        auto library = co_await lock_library_in_task(state);
        if (!library)
            co_return std::nullopt;
        auto read = get_game(library->database(), id);
        if (!read || !*read)
            co_return std::nullopt;
        game = std::move(**read);
    }
    if (!game->cover_url)
        co_return std::nullopt;
    if (game->cover_file && is_cached_cover(*game->cover_file))
        co_return std::nullopt;
    if (is_unusable_cover_url(state, *game->cover_url))
        co_return std::nullopt;
    co_return game->cover_url;
}

// Writes the downloaded cover and stores its path, unless the game went meanwhile.
void keep_cover(AppState& state, std::int64_t id, Cover const& cover)
{
    auto const path = state.covers_dir / (std::to_string(id) + "." + cover.extension);
    if (!write_file_atomically(path, cover.bytes))
        return;
    auto library = lock_library(state);
    if (!library)
        return;
    // The game may have been removed during the download; its cover goes with it. Both happen
    // under the library lock, so the removal of the game can't fall between them.
    auto const exists = game_exists(library->database(), id);
    if (exists && !*exists) {
        remove_cover_files(state.covers_dir, id);
        return;
    }
    // A path that lossy decoding would change can't be stored as text: it would name another file.
    auto const text = text::path_to_text(path);
    auto const stored = set_cover_file(library->database(), id, text == path.native() ? std::optional(text) : std::nullopt);
    report_if_failed(stored, "storing the cover's file", id);
    // An older cover of another kind ("1.png" after "1.jpg") is no longer kept.
    if (stored && text == path.native())
        remove_cover_files(state.covers_dir, id, path);
}

// The game id of a cover file's name, "{id}.{extension}"; none for any other name (a download
// still being written among them).
std::optional<std::int64_t> cover_owner(std::string_view name)
{
    auto const dot = name.find('.');
    if (dot == std::string_view::npos || dot + 1 == name.size() || name.find('.', dot + 1) != std::string_view::npos)
        return std::nullopt;
    std::int64_t id = 0;
    auto const [end, error] = std::from_chars(name.data(), name.data() + dot, id);
    if (error != std::errc() || end != name.data() + dot || dot == 0 || name.front() == '+')
        return std::nullopt;
    return id;
}

// Removes the covers folder's entries that `remove` picks by owner and path. Only files and links
// are removed; a link is removed itself, never what it names.
template<typename Pick>
void remove_covers(std::filesystem::path const& covers_dir, Pick&& remove)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(covers_dir, error);
    std::vector<std::filesystem::path> doomed;
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        auto const owner = cover_owner(entries->path().filename().native());
        std::error_code kind_error;
        if (owner && !entries->is_directory(kind_error) && remove(*owner, entries->path()))
            doomed.push_back(entries->path());
    }
    for (auto const& path : doomed)
        std::filesystem::remove(path, error);
}

// Errors that say the address itself gives no image; the others may pass by the next try.
bool marks_unusable(F95Error const& error)
{
    return error.kind == F95Error::Kind::NotFound || error.kind == F95Error::Kind::Unexpected;
}

}

bool is_cached_cover(std::string const& cover_file)
{
    std::error_code error;
    auto const status = std::filesystem::symlink_status(std::filesystem::path(cover_file), error);
    return !error && std::filesystem::is_regular_file(status);
}

bool is_unusable_cover_url(AppState& state, std::string const& url)
{
    return state.unusable_cover_urls.with([&url](std::set<std::string>& urls) { return urls.contains(url); });
}

asio::awaitable<void> cache_cover(App& app, std::int64_t id)
{
    auto& state = app.state;
    auto const url = co_await cover_to_fetch(state, id);
    if (!url)
        co_return;
    auto cover = co_await fetch_cover(*state.f95, *url);
    if (!cover) {
        if (marks_unusable(cover.error()))
            state.unusable_cover_urls.with([&url](std::set<std::string>& urls) { urls.insert(*url); });
        co_return;
    }
    co_await app.runtime.blocking([&state, id, &cover = *cover] { keep_cover(state, id, cover); });
}

void remove_cover_files(std::filesystem::path const& covers_dir, std::int64_t id, std::optional<std::filesystem::path> const& keep)
{
    remove_covers(covers_dir, [&](std::int64_t owner, std::filesystem::path const& path) { return owner == id && path != keep; });
}

DbResult<void> remove_unkept_covers(Database& db, std::filesystem::path const& covers_dir)
{
    std::map<std::int64_t, std::optional<std::string>> kept;
    auto select = TRY(db.prepare("SELECT id, cover_file FROM games"));
    while (TRY(select.step()))
        kept[TRY(select.integer(0))] = TRY(select.optional_text(1));
    remove_covers(covers_dir, [&](std::int64_t owner, std::filesystem::path const& path) {
        auto const game = kept.find(owner);
        return game == kept.end() || !game->second || std::filesystem::path(*game->second).lexically_normal() != path.lexically_normal();
    });
    return {};
}

}
