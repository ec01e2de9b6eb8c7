#pragma once

// One blocking GET over libcurl. The forum client runs it on its own transfer thread, one at a
// time, so the handle (and its connection cache) is never shared between threads.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace veskaro {

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

// Lets a caller that no longer waits for an answer end its request from any thread: a transfer
// under way stops at once and closes its connection, so it holds up no request behind it.
class RequestCancel {
public:
    void cancel();
    [[nodiscard]] bool cancelled() const { return m_cancelled.load(); }

private:
    friend class HttpSession;
    // Called by a cancel while set: wakes the transfer that runs for this request.
    void set_wake(std::function<void()> wake);

    std::atomic<bool> m_cancelled { false };
    std::mutex m_mutex;
    std::function<void()> m_wake; // guarded by m_mutex
};

struct HttpRequest {
    std::string url;
    std::string user_agent;
    std::chrono::milliseconds timeout { 30'000 };
    std::size_t body_limit = 0;
    bool allow_http = false; // plain http besides https, for a loopback test forum
    // When set and true, the transfer stops (the program is ending); whoever sets it then calls
    // `HttpSession::interrupt`.
    std::atomic<bool> const* abort = nullptr;
    // When set and cancelled, the transfer stops or never starts.
    std::shared_ptr<RequestCancel> cancel;

    [[nodiscard]] bool stop_requested() const { return (abort != nullptr && abort->load()) || (cancel && cancel->cancelled()); }
};

struct HttpAnswer {
    long status = 0;
    HeaderFields headers; // of the final answer, after redirects, as received
    std::string body;
};

struct TransferFailure {
    enum class Kind : bool { Transport, TooLarge };
    Kind kind = Kind::Transport;
    std::string description; // libcurl's one-line description of a transport failure
};

class HttpSession {
public:
    // Fails with libcurl's description when no handle can be made.
    [[nodiscard]] static std::expected<std::unique_ptr<HttpSession>, std::string> create();
    ~HttpSession();
    HttpSession(HttpSession const&) = delete;
    HttpSession& operator=(HttpSession const&) = delete;

    // Sends the request and reads the whole body, whatever the status. Only https (and http when
    // the request allows it) is ever followed, redirects included. A stop the request asks for
    // ends it with a transport failure.
    [[nodiscard]] std::expected<HttpAnswer, TransferFailure> get(HttpRequest const& request);

    // Makes the transfer under way, from any thread, look at its request's stop at once rather
    // than at its next wake-up (up to a second away on a stalled connection).
    void interrupt();

private:
    HttpSession(void* handle, void* multi)
        : m_handle(handle)
        , m_multi(multi)
    {
    }

    void* m_handle; // CURL*
    // CURLM*: its wait can be woken from another thread, which a blocking easy transfer's can't.
    // It also keeps the connection cache between requests.
    void* m_multi;
};

}
