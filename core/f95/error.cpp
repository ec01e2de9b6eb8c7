/*
 * Words the user-facing sentences for forum errors and logs the hidden cause of an unreadable
 * answer. `unexpected_status` adds an "F95zone is down or busy" note for 5xx statuses,
 * `describe_f95_error` turns each kind into one sentence, and `log_unreadable_answer` writes only
 * errors that carry a cause.
 */
#include "core/f95/error.hpp"

#include <cstdio>

namespace veskaro {

F95Error F95Error::unexpected_status(long status)
{
    auto const code = "HTTP " + std::to_string(status);
    // For example, 502 gives "F95zone is down or busy, HTTP 502; try again later", while 400 gives
    // just "HTTP 400".
    if (status >= 500 && status <= 599)
        return unexpected("F95zone is down or busy, " + code + "; try again later");
    return unexpected(code);
}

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
    // Reached only for a `kind` value outside the listed enumerators.
    return "unexpected answer from F95zone (" + error.detail + ")";
}

void log_unreadable_answer(F95Error const& error)
{
    // Among the factories, only `unreadable` fills `cause`, so the other errors log nothing.
    if (error.cause.empty())
        return;
    auto const line = "Veskaro: reading F95zone's answer failed: " + error.cause + "\n";
    // One write, so lines from several threads don't interleave.
    std::fputs(line.c_str(), stderr);
}

}
