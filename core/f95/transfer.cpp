#include "core/f95/transfer.hpp"

#include "core/http/curl_transfer.hpp"

#include <algorithm>
#include <mutex>
#include <string_view>

namespace veskaro {

namespace {

struct Receiver {
    HttpAnswer answer;
    std::size_t limit = 0;
    bool too_large = false;
};

size_t write_body(char* data, size_t size, size_t count, void* user)
{
    auto& receiver = *static_cast<Receiver*>(user);
    size_t const bytes = size * count;
    if (receiver.answer.body.size() + bytes > receiver.limit) {
        receiver.too_large = true;
        return 0; // makes libcurl stop with a write error
    }
    receiver.answer.body.append(data, bytes);
    return bytes;
}

std::string_view trim_ascii(std::string_view text)
{
    auto const first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    auto const last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

size_t write_header(char* data, size_t size, size_t count, void* user)
{
    auto& headers = static_cast<Receiver*>(user)->answer.headers;
    size_t const bytes = size * count;
    std::string_view const line(data, bytes);
    // Each response of a redirect chain (and any interim 1xx) starts with its status line; keep
    // only the fields of the last one.
    if (line.starts_with("HTTP/")) {
        headers.clear();
        return bytes;
    }
    auto const colon = line.find(':');
    if (colon == std::string_view::npos)
        return bytes;
    headers.emplace_back(std::string(trim_ascii(line.substr(0, colon))), std::string(trim_ascii(line.substr(colon + 1))));
    return bytes;
}

int check_stop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<HttpRequest const*>(user)->stop_requested() ? 1 : 0;
}

constexpr char const* stopped_text = "the request was stopped";
// The longest wait between looks at the transfer; a stop wakes it earlier.
constexpr int longest_wait_ms = 1000;

// Runs the transfer on the multi handle until it ends or its request asks to stop; answers
// libcurl's result, or a failure of the multi handle itself. A transfer stopped midway leaves
// its connection closed, never back in the cache.
std::expected<CURLcode, std::string> run_transfer(CURLM* multi, CURL* handle, HttpRequest const& request)
{
    if (CURLMcode const added = curl_multi_add_handle(multi, handle); added != CURLM_OK)
        return std::unexpected(curl_multi_strerror(added));
    std::expected<CURLcode, std::string> outcome = std::unexpected(stopped_text);
    while (!request.stop_requested()) {
        int running = 0;
        if (CURLMcode const performed = curl_multi_perform(multi, &running); performed != CURLM_OK) {
            outcome = std::unexpected(curl_multi_strerror(performed));
            break;
        }
        if (running == 0) {
            int queued = 0;
            CURLMsg const* message = curl_multi_info_read(multi, &queued);
            outcome = message != nullptr && message->msg == CURLMSG_DONE ? message->data.result : CURLE_OK;
            break;
        }
        if (CURLMcode const waited = curl_multi_poll(multi, nullptr, 0, longest_wait_ms, nullptr); waited != CURLM_OK) {
            outcome = std::unexpected(curl_multi_strerror(waited));
            break;
        }
    }
    curl_multi_remove_handle(multi, handle);
    return outcome;
}

}

void RequestCancel::cancel()
{
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    // Under the lock: the transfer clears the wake under it before its session may go.
    if (m_wake)
        m_wake();
}

void RequestCancel::set_wake(std::function<void()> wake)
{
    std::lock_guard lock(m_mutex);
    m_wake = std::move(wake);
}

std::expected<std::unique_ptr<HttpSession>, std::string> HttpSession::create()
{
    http::init_curl_once();
    CURL* handle = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (handle == nullptr || multi == nullptr) {
        curl_easy_cleanup(handle);
        curl_multi_cleanup(multi);
        return std::unexpected("the HTTP client could not be started");
    }
    return std::unique_ptr<HttpSession>(new HttpSession(handle, multi));
}

HttpSession::~HttpSession()
{
    curl_multi_cleanup(static_cast<CURLM*>(m_multi));
    curl_easy_cleanup(static_cast<CURL*>(m_handle));
}

void HttpSession::interrupt()
{
    curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

std::expected<HttpAnswer, TransferFailure> HttpSession::get(HttpRequest const& request)
{
    auto* handle = static_cast<CURL*>(m_handle);
    // Reset forgets the previous request's options; the connections stay cached in the multi handle.
    curl_easy_reset(handle);

    Receiver receiver;
    receiver.limit = request.body_limit;
    char error_text[CURL_ERROR_SIZE] = {};
    // The test forum's own pages redirect to each other over plain http; the real forum's are
    // https only.
    http::set_up_transfer(handle, { .url = request.url, .user_agent = request.user_agent, .allow_http = request.allow_http,
        .redirect_to_http = request.allow_http, .timeout = request.timeout, .body_limit = request.body_limit,
        .error_text = error_text, .take_body = write_body, .body_data = &receiver, .progress = check_stop,
        .progress_data = const_cast<HttpRequest*>(&request) });
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, write_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &receiver);

    if (request.cancel)
        request.cancel->set_wake([this] { interrupt(); });
    auto const performed = run_transfer(static_cast<CURLM*>(m_multi), handle, request);
    if (request.cancel)
        request.cancel->set_wake(nullptr);
    // The error buffer points into this frame; never leave it set on the reused handle.
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);

    if (!performed)
        return std::unexpected(TransferFailure { TransferFailure::Kind::Transport, performed.error() });
    CURLcode const code = *performed;
    if (receiver.too_large || code == CURLE_FILESIZE_EXCEEDED)
        return std::unexpected(TransferFailure { TransferFailure::Kind::TooLarge, {} });
    if (code != CURLE_OK) {
        auto description = http::failure_description(error_text, code);
        return std::unexpected(TransferFailure { TransferFailure::Kind::Transport, std::move(description) });
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &receiver.answer.status);
    return std::move(receiver.answer);
}

}
