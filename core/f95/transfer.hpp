#pragma once

// One blocking GET over libcurl. The forum client runs it on its own transfer thread, one at a
// time, so the handle (and its connection cache) is never shared between threads.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace veskaro {

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string url;
    std::string user_agent;
    std::chrono::milliseconds timeout { 30'000 };
    std::size_t body_limit = 0;
    bool allow_http = false; // plain http besides https, for a loopback test forum
    // When set and true, the transfer stops at its next progress report (the program is ending).
    std::atomic<bool> const* abort = nullptr;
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
    // the request allows it) is ever followed, redirects included.
    [[nodiscard]] std::expected<HttpAnswer, TransferFailure> get(HttpRequest const& request);

private:
    explicit HttpSession(void* handle)
        : m_handle(handle)
    {
    }

    void* m_handle; // CURL*
};

}
