#include "app/update/self_update.hpp"

#include "app/update/update_status.hpp"

namespace veskaro {

asio::awaitable<void> look_for_app_update(App& app)
{
    // The look blocks for the feed and a download: it runs on the blocking pool, awaited.
    if (auto_update_enabled(app))
        co_await app.runtime.blocking([&app] { check_app_update(app); });
}

}
