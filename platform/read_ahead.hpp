#pragma once

// An answer read before anyone asks for it, handed to the first ask: the library is read while the
// web process starts, not once the page has loaded and asked.

#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace veskaro::platform {

class ReadAhead {
public:
    // The answer's body, or the message the page shows.
    using Body = std::expected<std::string, std::string>;
    using Deliver = std::function<void(Body)>;

    // An answer is on its way; until this is called there is none to take.
    void expect();

    // The answer came: it goes to the ask already waiting for it, else it is kept for the first.
    void arrive(Body body);

    // Takes the answer, at once if it came, else when it comes. False when there is none to take:
    // none was expected, or it was taken already or forgotten.
    bool take(Deliver deliver);

    // Forgets the answer: what it read may have changed since. An ask that already waits for it
    // still gets it, as it would had it asked the command itself at that moment.
    void forget();

private:
    std::mutex m_mutex;
    bool m_open { false };
    std::optional<Body> m_body;
    Deliver m_waiting;
};

}
