#pragma once

// Running one blocking call (a folder walk, a move to the trash) on the runtime's blocking pool
// and awaiting its answer from a task, so the task threads stay free of slow system calls.

#include "app/app.hpp"

#include <exception>
#include <expected>
#include <string>
#include <type_traits>

namespace veskaro {

// The call's answer, or the text of an exception it threw. Callers capture by reference (the
// awaiting task outlives the call): g++ 12 destroys the owned captures of a lambda made inside a
// coroutine's co_await twice.
template<typename Function>
[[nodiscard]] asio::awaitable<std::expected<std::invoke_result_t<Function>, std::string>> run_blocking(App& app, Function function)
{
    std::expected<std::invoke_result_t<Function>, std::string> answer = std::unexpected(std::string());
    try {
        answer = co_await app.runtime.blocking(std::move(function));
    } catch (std::exception const& failure) {
        answer = std::unexpected(std::string(failure.what()));
    }
    co_return answer;
}

}
