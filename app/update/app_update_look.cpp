#include "app/update/self_update.hpp"

#include "app/update/update_status.hpp"

namespace veskaro {

asio::awaitable<void> look_for_app_update(App& app)
{
    // The setting is read where the library lock may be waited for.
    bool const enabled = co_await app.runtime.blocking([&app] { return auto_update_enabled(app); });
    if (enabled)
        co_await check_app_update_in_task(app);
}

}
