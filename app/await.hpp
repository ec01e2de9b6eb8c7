#pragma once

// Awaiting work that runs elsewhere from a task: a function on the main thread (a dialog), or a
// coroutine driven to its end by a caller that is no runtime thread.

#include "app/app.hpp"

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/co_spawn.hpp>
#include <asio/execution/outstanding_work.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/use_future.hpp>

#include <memory>
#include <type_traits>

namespace veskaro {

// Runs the function on the main thread and resumes the task with its result; no thread waits
// meanwhile. The function must not throw.
template<typename Function>
[[nodiscard]] asio::awaitable<std::invoke_result_t<Function>> on_main_thread(App& app, Function function)
{
    using Result = std::invoke_result_t<Function>;
    co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(Result)>(
        [&app](auto handler, Function function) {
            auto executor = asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
            // The main thread's queue takes copyable functions only.
            auto resume = std::make_shared<decltype(handler)>(std::move(handler));
            app.desktop.application.run_on_main([resume, executor, function = std::move(function)]() mutable {
                asio::post(executor, [resume, result = function()]() mutable { std::move(*resume)(std::move(result)); });
            });
        },
        asio::use_awaitable, std::move(function));
}

// Runs one coroutine to its end on the calling thread, on a context of its own. Only for callers
// that are no runtime thread (a benchmark, a test).
template<typename T>
T run_to_end(asio::awaitable<T> task)
{
    asio::io_context context;
    auto result = asio::co_spawn(context, std::move(task), asio::use_future);
    context.run();
    return result.get();
}

}
