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

int check_abort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto const* abort = static_cast<std::atomic<bool> const*>(user);
    return abort != nullptr && abort->load() ? 1 : 0;
}

}

std::expected<std::unique_ptr<HttpSession>, std::string> HttpSession::create()
{
    http::init_curl_once();
    CURL* handle = curl_easy_init();
    if (handle == nullptr)
        return std::unexpected("the HTTP client could not be started");
    return std::unique_ptr<HttpSession>(new HttpSession(handle));
}

HttpSession::~HttpSession()
{
    curl_easy_cleanup(static_cast<CURL*>(m_handle));
}

std::expected<HttpAnswer, TransferFailure> HttpSession::get(HttpRequest const& request)
{
    auto* handle = static_cast<CURL*>(m_handle);
    // Reset keeps the connection cache but forgets the previous request's options.
    curl_easy_reset(handle);

    Receiver receiver;
    receiver.limit = request.body_limit;
    char error_text[CURL_ERROR_SIZE] = {};
    // The test forum's own pages redirect to each other over plain http; the real forum's are
    // https only.
    http::set_up_transfer(handle, { .url = request.url, .user_agent = request.user_agent, .allow_http = request.allow_http,
        .redirect_to_http = request.allow_http, .timeout = request.timeout, .body_limit = request.body_limit,
        .error_text = error_text, .take_body = write_body, .body_data = &receiver, .progress = check_abort,
        .progress_data = const_cast<std::atomic<bool>*>(request.abort) });
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, write_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &receiver);

    CURLcode const code = curl_easy_perform(handle);
    // The error buffer points into this frame; never leave it set on the reused handle.
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);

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
