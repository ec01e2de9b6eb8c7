#include "core/f95/error.hpp"

namespace veskaro {

std::string describe_f95_error(F95Error const& error)
{
    switch (error.kind) {
    case F95Error::Kind::Network:
        return "couldn't reach F95zone (" + error.detail + ")";
    case F95Error::Kind::Challenge:
        return "F95zone asked for a browser check; try again in a few minutes";
    case F95Error::Kind::RateLimited:
        return "F95zone is asking us to slow down; try again later";
    case F95Error::Kind::NotFound:
        return "that thread doesn't exist on F95zone";
    case F95Error::Kind::Unexpected:
        return "unexpected answer from F95zone (" + error.detail + ")";
    }
    return "unexpected answer from F95zone (" + error.detail + ")";
}

}
