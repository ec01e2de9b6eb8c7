#include "app/state.hpp"

#include <exception>

namespace veskaro {

LibraryGuard::LibraryGuard(Library& library, std::unique_lock<std::mutex> lock)
    : m_library(&library)
    , m_lock(std::move(lock))
    , m_exceptions_at_entry(std::uncaught_exceptions())
{
}

LibraryGuard::LibraryGuard(LibraryGuard&& other) noexcept
    : m_library(other.m_library)
    , m_lock(std::move(other.m_lock))
    , m_exceptions_at_entry(other.m_exceptions_at_entry)
{
}

LibraryGuard::~LibraryGuard()
{
    // Unwinding past a held lock means the operation stopped half way: no later holder may
    // trust the connection.
    if (m_lock.owns_lock() && std::uncaught_exceptions() > m_exceptions_at_entry)
        m_library->m_broken = true;
}

void LibraryGuard::unlock()
{
    if (m_lock.owns_lock())
        m_lock.unlock();
}

std::expected<LibraryGuard, std::string> lock_library(Library& library)
{
    std::unique_lock lock(library.m_mutex);
    if (library.m_broken)
        return std::unexpected(std::string(LIBRARY_BROKEN_TEXT));
    return LibraryGuard(library, std::move(lock));
}

std::expected<LibraryGuard, std::string> lock_library(AppState& state)
{
    return lock_library(state.library);
}

bool is_game_running(AppState& state, std::int64_t id)
{
    return state.running_games.with([id](RunningGames& running) { return running.contains(id); });
}

}
