/*
 * Turns each forum request into either a successful `Fetched` answer or an `F95Error`.
 * `fetch_throttled` checks for shut-down and cancellation, waits for a throttle turn, then hands
 * the request to `transfer`. `transfer` runs the blocking `HttpSession::get` on the one-thread
 * `m_transfers` pool and resumes the caller on its own executor. `map_answer` then sorts the
 * outcome by transfer failure and HTTP status. `shut_down` shares `m_closed` with every fetch, and
 * with the session through `HttpRequest::abort`, so that work under way and later work both stop.
 */
#include "core/f95/client.hpp"

#include <base/ascii.hpp>

#include "core/text/unicode.hpp"

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/execution/outstanding_work.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <utility>

namespace veskaro {

namespace {

// Only this many leading bytes are decoded and searched, so a large body is never converted whole
// just to look for the markers.
constexpr std::size_t challenge_scan_bytes = 4096;
constexpr char const* closing_text = "Veskaro is closing";
constexpr char const* cancelled_text = "the request was cancelled";

// Whole mebibytes read better in an error text: 33554432 gives "32 MiB", while 1000 gives "1000
// bytes".
std::string size_text(std::size_t bytes)
{
    constexpr std::size_t mebibyte = 1024 * 1024;
    if (bytes % mebibyte == 0)
        return std::to_string(bytes / mebibyte) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// A too-large transfer becomes `Unexpected` and names the limit the caller used; any other
// transfer failure becomes `Network` with the client's description. Statuses map as 2xx to
// `Fetched`, 404 to `NotFound` and 429 to `RateLimited`; everything else goes through
// `unexpected_status`.
std::expected<Fetched, F95Error> map_answer(std::expected<HttpAnswer, TransferFailure> outcome, std::size_t body_limit)
{
    if (!outcome) {
        if (outcome.error().kind == TransferFailure::Kind::TooLarge)
            return std::unexpected(F95Error::unexpected("answer larger than " + size_text(body_limit)));
        return std::unexpected(F95Error::network(std::move(outcome.error().description)));
    }
    auto& answer = *outcome;
    long const status = answer.status;
    if (status >= 200 && status <= 299)
        return Fetched { std::move(answer.headers), std::move(answer.body) };
    // A 403 or 503 counts as `Challenge` only when the body shows the markers. A plain 503 ends as
    // "F95zone is down or busy, HTTP 503; try again later".
    if (status == 403 || status == 503) {
        if (is_challenge_page(answer.body))
            return std::unexpected(F95Error::challenge());
        return std::unexpected(F95Error::unexpected_status(status));
    }
    if (status == 404)
        return std::unexpected(F95Error::not_found());
    if (status == 429)
        return std::unexpected(F95Error::rate_limited());
    return std::unexpected(F95Error::unexpected_status(status));
}

}

std::optional<std::string_view> Fetched::header(std::string_view name) const
{
    // The fields are searched in received order, so with duplicate names the first one wins.
    for (auto const& [field, value] : headers) {
        if (ascii_iequals(field, name))
            return value;
    }
    return std::nullopt;
}

bool is_challenge_page(std::string_view body)
{
    // Only a decoded copy of at most the first `challenge_scan_bytes` bytes is searched; a marker
    // after that point is not seen.
    auto const text = text::lossy_utf8(body.substr(0, std::min(body.size(), challenge_scan_bytes)));
    return text.find("<title>Just a moment") != std::string::npos || text.find("challenge-platform") != std::string::npos;
}

// The constructor is private, which is why the pointer is built with `new` rather than
// `std::make_unique`.
std::expected<std::unique_ptr<F95Client>, F95Error> F95Client::create(F95Config config)
{
    auto session = HttpSession::create();
    if (!session)
        return std::unexpected(F95Error::network(std::move(session.error())));
    return std::unique_ptr<F95Client>(new F95Client(std::move(config), std::move(*session)));
}

// The throttle is started at construction time, so the first request's turn is measured from the
// client's creation.
F95Client::F95Client(F95Config config, std::unique_ptr<HttpSession> session)
    : m_config(std::move(config))
    , m_session(std::move(session))
    , m_throttle(Throttle::Clock::now())
{
}

F95Client::~F95Client() = default;

// `m_closed` is set first, so a fetch that wakes from its turn or its transfer sees the close and
// answers with the closing error. Closing the throttle and interrupting the session then end the
// waits themselves.
void F95Client::shut_down()
{
    m_closed = true;
    m_throttle.close();
    m_session->interrupt();
}

asio::awaitable<std::expected<HttpAnswer, TransferFailure>> F95Client::transfer(HttpRequest request)
{
    using Outcome = std::expected<HttpAnswer, TransferFailure>;
    // Runs the blocking transfer on the transfer thread and resumes the caller on its own executor,
    // which counts the transfer as outstanding work meanwhile.
    co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(Outcome)>(
        [this](auto handler, HttpRequest request) {
            // Tracking outstanding work keeps the caller's execution context from running out of
            // work, and so from stopping, while the transfer runs on the other thread.
            auto executor = asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
            // `m_transfers` has a single thread, so the session's `get` calls never overlap.
            asio::post(m_transfers, [this, request = std::move(request), handler = std::move(handler), executor = std::move(executor)]() mutable {
                Outcome outcome = m_session->get(request);
                // The handler is posted back so the coroutine resumes on the caller's executor,
                // not on the transfer thread.
                asio::post(executor, [handler = std::move(handler), outcome = std::move(outcome)]() mutable {
                    std::move(handler)(std::move(outcome));
                });
            });
        },
        asio::use_awaitable, std::move(request));
}

asio::awaitable<std::expected<Fetched, F95Error>> F95Client::fetch_throttled(
    std::string url, Throttle::Clock::duration gap, std::optional<std::size_t> body_limit, std::shared_ptr<RequestCancel> cancel)
{
    HttpRequest request {
        .url = std::move(url),
        .user_agent = m_config.user_agent,
        .timeout = m_config.timeout,
        .body_limit = body_limit.value_or(m_config.body_limit),
        .allow_http = m_config.allow_http,
        .abort = &m_closed,
        .cancel = cancel,
    };
    auto const cancelled = [&cancel] { return cancel && cancel->cancelled(); };
    // The limit is saved here because `request` is moved into `transfer` below, yet `map_answer`
    // still needs it to word a too-large answer.
    std::size_t const limit = request.body_limit;
    // Every early return after a close shares this preset closing error.
    std::expected<Fetched, F95Error> result = std::unexpected(F95Error::network(closing_text));
    // A client that is already closed answers without taking a turn.
    if (m_closed)
        co_return result;
    if (cancelled())
        co_return std::unexpected(F95Error::network(cancelled_text));
    {
        // The turn ends (and the next one is scheduled) once the answer is read and mapped,
        // whatever the outcome.
        auto turn = co_await m_throttle.take_turn(gap);
        if (m_closed)
            co_return result;
        // The turn is already held here, so `pass_unused` gives it back without pushing the next
        // request's start later.
        if (cancelled()) {
            turn.pass_unused();
            co_return std::unexpected(F95Error::network(cancelled_text));
        }
        // The transfer runs inside the turn's scope, so the next turn cannot begin until this
        // answer has been read and mapped.
        auto answer = co_await transfer(std::move(request));
        // A transfer that a stop cut short says so, not what libcurl made of it.
        if (!answer && m_closed)
            co_return result;
        if (!answer && cancelled())
            co_return std::unexpected(F95Error::network(cancelled_text));
        result = map_answer(std::move(answer), limit);
    }
    co_return result;
}

asio::awaitable<std::expected<std::string, F95Error>> F95Client::fetch_text(
    std::string url, Throttle::Clock::duration gap, std::shared_ptr<RequestCancel> cancel)
{
    auto fetched = co_await fetch_throttled(std::move(url), gap, std::nullopt, std::move(cancel));
    if (!fetched)
        co_return std::unexpected(std::move(fetched.error()));
    // `map_answer` checks for the challenge page only on 403 and 503, so a 2xx browser-check page
    // is caught here instead.
    auto text = text::lossy_utf8(fetched->body);
    if (is_challenge_page(text))
        co_return std::unexpected(F95Error::challenge());
    co_return text;
}

}
