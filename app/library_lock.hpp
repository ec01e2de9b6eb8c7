#pragma once

// The one library connection behind the library lock. Threads (the serial command worker, the
// blocking pool) wait for the lock; tasks await it, so a long holder (an F95Checker import) stops
// no runtime thread. Both kinds of waiter stand in one line and get the lock in arrival order, each
// handed it by the holder before it. The lock cannot be taken twice by one thread or task.
// A holder that unwinds with an exception marks the lock broken for good: the connection may be in
// a state nobody planned for, so nothing uses it again.

#include <core/store/database.hpp>

#include <asio/awaitable.hpp>

#include <condition_variable>
#include <deque>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

namespace veskaro {

inline constexpr char const* LIBRARY_BROKEN_TEXT = "the library is unavailable after an internal error; restart Veskaro";
// What a task that waited for the lock hears when the program ends first.
inline constexpr char const* LIBRARY_CLOSING_TEXT = "Veskaro is closing";

class Library;
class LibraryGuard;

// Owning the lock, without the exception watch of a guard: what the holder hands to the next
// waiter. Let go of when destroyed, also when it was never claimed (a task ended unrun).
class LibraryHold {
public:
    explicit LibraryHold(Library& library)
        : m_library(&library)
    {
    }
    LibraryHold(LibraryHold&& other) noexcept;
    LibraryHold& operator=(LibraryHold&&) = delete;
    ~LibraryHold() { release(); }

    [[nodiscard]] Library* library() const { return m_library; }
    void release();

private:
    Library* m_library;
};

class Library {
public:
    explicit Library(Database database)
        : m_database(std::move(database))
    {
    }

    Library(Library const&) = delete;
    Library& operator=(Library const&) = delete;

    // The program's end: the tasks that wait for the lock stop waiting and answer
    // LIBRARY_CLOSING_TEXT, and so does every task that asks for it later. Threads still wait
    // their turn; the runtime's end joins them.
    void stop_task_waits();

    // How many threads and tasks stand in line for the lock now.
    [[nodiscard]] std::size_t waiting();

private:
    friend class LibraryHold;
    friend class LibraryGuard;
    friend std::expected<LibraryGuard, std::string> lock_library(Library& library);
    friend asio::awaitable<std::expected<LibraryGuard, std::string>> lock_library_in_task(Library& library);

    // Resumes a waiting task, with the lock or (at the program's end) without it.
    using Resume = std::function<void(std::optional<LibraryHold>)>;
    struct Waiter {
        bool* handed = nullptr; // a thread's: set when the lock is its own
        Resume resume;          // a task's
    };

    void acquire();
    void await_turn(Resume resume);
    void release();
    void mark_broken();
    [[nodiscard]] std::expected<LibraryGuard, std::string> guard(LibraryHold hold);

    std::mutex m_mutex;
    std::condition_variable m_handed;
    bool m_held = false;          // guarded by m_mutex; never false while someone waits
    bool m_broken = false;        // guarded by m_mutex
    bool m_tasks_stopped = false; // guarded by m_mutex
    std::deque<Waiter> m_waiters; // guarded by m_mutex, in arrival order
    Database m_database;
};

// The held library lock; released when destroyed or by `unlock`. Never kept across a co_await:
// the exception watch counts the exceptions of the thread that made it.
class LibraryGuard {
public:
    LibraryGuard(LibraryGuard&& other) noexcept = default;
    LibraryGuard& operator=(LibraryGuard&&) = delete;
    ~LibraryGuard();

    Database& database() { return m_hold.library()->m_database; }
    Database* operator->() { return &database(); }

    // Lets go of the lock before the guard ends, e.g. ahead of `notify_library_changed`.
    void unlock() { m_hold.release(); }

private:
    friend class Library;
    explicit LibraryGuard(LibraryHold hold);

    LibraryHold m_hold;
    int m_exceptions_at_entry;
};

// Takes the library lock, waiting with the calling thread, or answers LIBRARY_BROKEN_TEXT once a
// holder failed while holding it. For threads that may block: the serial worker, the blocking pool.
[[nodiscard]] std::expected<LibraryGuard, std::string> lock_library(Library& library);

// The same for a task: it awaits its turn without holding up its thread.
[[nodiscard]] asio::awaitable<std::expected<LibraryGuard, std::string>> lock_library_in_task(Library& library);

// Runs the function on the connection under the lock that the task awaited and answers its answer
// (an expected with a text error); the lock's failure answers its text. The function runs on the
// task's thread: one short operation or batch, never a wait.
template<typename Function>
[[nodiscard]] asio::awaitable<std::invoke_result_t<Function, Database&>> with_library(Library& library, Function function)
{
    auto guard = co_await lock_library_in_task(library);
    if (!guard)
        co_return std::unexpected(std::move(guard).error());
    co_return function(guard->database());
}

}
