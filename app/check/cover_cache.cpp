#include "app/check/cover_cache.hpp"

#include "app/messages.hpp"

#include <core/f95/cover.hpp>
#include <core/store/store.hpp>
#include <core/text/unicode.hpp>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace veskaro {

namespace {

// The game's cover address when its cover should be fetched now; none otherwise.
std::optional<std::string> cover_to_fetch(AppState& state, std::int64_t id)
{
    std::optional<Game> game;
    {
        auto library = lock_library(state);
        if (!library)
            return std::nullopt;
        auto read = get_game(library->database(), id);
        if (!read || !*read)
            return std::nullopt;
        game = std::move(**read);
    }
    if (!game->cover_url)
        return std::nullopt;
    if (game->cover_file && is_cached_cover(*game->cover_file))
        return std::nullopt;
    if (is_unusable_cover_url(state, *game->cover_url))
        return std::nullopt;
    return game->cover_url;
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

std::expected<void, std::string> write_file_atomically(std::filesystem::path const& target, std::string const& bytes)
{
    // A name of this process and call alone, so that two writers of one cover never share it.
    static std::atomic<unsigned> counter { 0 };
    auto temporary = target;
    temporary += ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::string const reason = std::strerror(errno);
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return std::unexpected("can't write " + text::path_to_text(temporary) + ": " + reason);
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return std::unexpected(error.message());
    }
    return {};
}

asio::awaitable<void> cache_cover(AppState& state, std::int64_t id)
{
    auto const url = cover_to_fetch(state, id);
    if (!url)
        co_return;
    auto cover = co_await fetch_cover(*state.f95, *url);
    if (!cover) {
        if (marks_unusable(cover.error()))
            state.unusable_cover_urls.with([&url](std::set<std::string>& urls) { urls.insert(*url); });
        co_return;
    }
    auto const path = state.covers_dir / (std::to_string(id) + "." + cover->extension);
    if (!write_file_atomically(path, cover->bytes))
        co_return;
    auto library = lock_library(state);
    if (!library)
        co_return;
    // A path that lossy decoding would change can't be stored as text: it would name another file.
    auto const text = text::path_to_text(path);
    report_if_failed(set_cover_file(library->database(), id, text == path.native() ? std::optional(text) : std::nullopt), "storing the cover's file", id);
}

}
