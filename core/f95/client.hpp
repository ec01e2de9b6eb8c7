#pragma once

// The one F95zone client of the program. Every forum request, whichever task makes it, passes its
// throttle: one request at a time, in arrival order, each starting at least the gap after the
// previous one ended.
//
// The fetch operations are asio coroutines and may be called from any number of tasks on any
// executor. The blocking libcurl transfer runs on the client's own transfer thread, never on the
// caller's, so a slow forum never holds up the runtime's threads. The client must outlive every
// operation started on it.

#include "core/f95/config.hpp"
#include "core/f95/error.hpp"
#include "core/f95/throttle.hpp"
#include "core/f95/transfer.hpp"

#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>

#include <atomic>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace veskaro {

// A successful answer (status 200 to 299).
struct Fetched {
    HeaderFields headers; // as received
    std::string body;

    // The value of the first field of that name (letter case ignored), if any.
    [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const;
};

class F95Client {
public:
    // Fails with `Network` when the HTTP client can't be built.
    [[nodiscard]] static std::expected<std::unique_ptr<F95Client>, F95Error> create(F95Config config);
    ~F95Client();
    F95Client(F95Client const&) = delete;
    F95Client& operator=(F95Client const&) = delete;

    [[nodiscard]] F95Config const& config() const { return m_config; }
    // "https://" and the forum's host, no trailing slash.
    [[nodiscard]] std::string const& base() const { return m_config.base; }
    [[nodiscard]] Throttle::Clock::duration request_gap() const { return m_config.request_gap; }

    // One GET of `url`, answered as `Fetched` or mapped to an error. `body_limit` defaults to the
    // configured cap. A cancel through `cancel` ends the transfer at once, and its turn with it; a
    // request cancelled before its turn came sends nothing and leaves the next turn's start as it
    // was. Its answer is then a `Network` error that nobody is meant to read.
    [[nodiscard]] asio::awaitable<std::expected<Fetched, F95Error>> fetch_throttled(std::string url, Throttle::Clock::duration gap,
        std::optional<std::size_t> body_limit = std::nullopt, std::shared_ptr<RequestCancel> cancel = nullptr);

    // `fetch_throttled`, then the body as lossily decoded text; a browser-check page is
    // `Challenge` even with a 2xx status.
    [[nodiscard]] asio::awaitable<std::expected<std::string, F95Error>> fetch_text(
        std::string url, Throttle::Clock::duration gap, std::shared_ptr<RequestCancel> cancel = nullptr);

    // Ends the client's work for good as the program quits: the transfer under way stops at once
    // and every later request fails at once with `Network`, without a turn.
    void shut_down();

private:
    F95Client(F95Config config, std::unique_ptr<HttpSession> session);

    [[nodiscard]] asio::awaitable<std::expected<HttpAnswer, TransferFailure>> transfer(HttpRequest request);

    F95Config m_config;
    std::unique_ptr<HttpSession> m_session; // used only on m_transfers
    Throttle m_throttle;
    std::atomic<bool> m_closed { false };
    asio::thread_pool m_transfers { 1 }; // declared last: joined before the session goes
};

// Whether the first 4096 bytes of a body hold the forum's browser-check page markers.
[[nodiscard]] bool is_challenge_page(std::string_view body);

}
