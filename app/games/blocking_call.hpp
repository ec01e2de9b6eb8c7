#pragma once

// Running one blocking call (a dialog, a move to the trash) on the runtime's blocking pool and
// waiting for its answer from a task, so the task threads stay free of slow system calls.

#include "app/app.hpp"

#include <exception>
#include <expected>
#include <future>
#include <memory>
#include <string>
#include <type_traits>

namespace veskaro {

// The call's answer, or the text of its failure: an exception it threw, or the pool dropping it
// unrun as the program ends.
template<typename Function>
[[nodiscard]] std::expected<std::invoke_result_t<Function>, std::string> run_blocking(App& app, Function function)
{
    using Result = std::invoke_result_t<Function>;
    auto call = std::make_shared<std::packaged_task<Result()>>(std::move(function));
    auto answer = call->get_future();
    // The pool holds the only reference: a call dropped unrun breaks its promise at once.
    app.runtime.spawn_blocking([call = std::move(call)] { (*call)(); });
    try {
        return answer.get();
    } catch (std::exception const& failure) {
        return std::unexpected(std::string(failure.what()));
    }
}

}
