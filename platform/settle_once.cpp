/*
 * Gives back a reply whose copies all share one Slot, so the wrapped callback runs once: the first
 * answer wins, and if the last copy goes unanswered, the Slot's destructor settles with
 * unanswered_text.
 */
#include "platform/settle_once.hpp"

#include <atomic>
#include <memory>
#include <string>

namespace veskaro::platform {

namespace {

class Slot {
public:
    explicit Slot(std::function<void(CommandResult)> settle)
        : m_settle(std::move(settle))
    {
    }
    ~Slot() { settle(std::unexpected(std::string(unanswered_text))); }
    Slot(Slot const&) = delete;
    Slot& operator=(Slot const&) = delete;

    void settle(CommandResult result)
    {
        // The exchange tests and sets in one step, so two threads answering at once cannot both
        // reach m_settle.
        if (!m_settled.exchange(true))
            m_settle(std::move(result));
    }

private:
    std::function<void(CommandResult)> m_settle;
    std::atomic<bool> m_settled { false };
};

}

Reply settle_once(std::function<void(CommandResult)> settle)
{
    auto slot = std::make_shared<Slot>(std::move(settle));
    return [slot](CommandResult result) { slot->settle(std::move(result)); };
}

}
