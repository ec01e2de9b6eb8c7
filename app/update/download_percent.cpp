#include "app/update/download_percent.hpp"

#include <algorithm>
#include <limits>

namespace veskaro {

bool DownloadPercent::add(std::uint64_t length, std::optional<std::uint64_t> total)
{
    m_received += length;
    std::optional<std::uint8_t> percent;
    if (total && *total > 0) {
        // received × 100 saturates instead of wrapping, so a server that sends more than it
        // announced still reads as 100.
        std::uint64_t scaled = 0;
        if (__builtin_mul_overflow(m_received, std::uint64_t { 100 }, &scaled))
            scaled = std::numeric_limits<std::uint64_t>::max();
        percent = static_cast<std::uint8_t>(std::min<std::uint64_t>(100, scaled / *total));
    }
    if (percent == m_last)
        return false;
    m_last = percent;
    return true;
}

}
