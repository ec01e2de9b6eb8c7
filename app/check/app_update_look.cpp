#include "app/check/check.hpp"

namespace veskaro {

asio::awaitable<void> look_for_app_update(App&)
{
    // This build has no self-updater, so there is never a new program version to look for.
    co_return;
}

}
