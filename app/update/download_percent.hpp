#pragma once

// The progress rule of a download: the whole percent received, worked out chunk by chunk, and
// whether a chunk changed it. A phase change (and an event) happens only when it does.

#include <cstdint>
#include <optional>

namespace veskaro {

class DownloadPercent {
public:
    // Counts the chunk; true when the percent now differs from the one last reported (none
    // against a value counts as a change, none after none does not).
    bool add(std::uint64_t length, std::optional<std::uint64_t> total);

    // None until a chunk arrives with a known size above zero.
    [[nodiscard]] std::optional<std::uint8_t> percent() const { return m_last; }

private:
    std::uint64_t m_received = 0;
    std::optional<std::uint8_t> m_last;
};

}
