#pragma once

// A failure of the self-updater. The kind chooses the sentence the user reads; the message is the
// updater's own words, which reach the user only for `Other`.

#include <cstdint>
#include <string>

namespace veskaro {

struct UpdateError {
    enum class Kind : std::uint8_t {
        Unexpected, // the feed answered, but not with a usable release
        Network,    // no connection, a time-out, a broken download or a failure status for it
        Signature,  // the installer's signature is missing, malformed or doesn't verify
        Other,      // configuration, files, no download for this system, a wrongly versioned signature
    };
    Kind kind = Kind::Other;
    std::string message;
};

}
