#pragma once

// Runs one coroutine to its end on the calling thread. Commands that run as tasks have a thread
// of the runtime to themselves; driving their forum work on a context of their own keeps every
// other runtime thread free, whatever the number of such commands at once.

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>

namespace veskaro {

template<typename T>
T run_to_end(asio::awaitable<T> task)
{
    asio::io_context context;
    auto result = asio::co_spawn(context, std::move(task), asio::use_future);
    context.run();
    return result.get();
}

}
