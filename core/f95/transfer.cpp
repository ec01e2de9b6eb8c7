#include "core/f95/transfer.hpp"

#include <curl/curl.h>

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

void init_curl_once()
{
    static std::once_flag flag;
    std::call_once(flag, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}

std::expected<std::unique_ptr<HttpSession>, std::string> HttpSession::create()
{
    init_curl_once();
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
    char const* protocols = request.allow_http ? "http,https" : "https";

    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, request.user_agent.c_str());
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.body_limit));
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &receiver);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, write_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &receiver);
    // libcurl reports progress about once a second even on a stalled connection, so an abort
    // never waits for the whole time-out.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, check_abort);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.abort));

    CURLcode const code = curl_easy_perform(handle);
    // The error buffer points into this frame; never leave it set on the reused handle.
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);

    if (receiver.too_large || code == CURLE_FILESIZE_EXCEEDED)
        return std::unexpected(TransferFailure { TransferFailure::Kind::TooLarge, {} });
    if (code != CURLE_OK) {
        std::string description = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
        // One line: libcurl's detail texts may end in (or hold) line breaks.
        std::ranges::replace(description, '\n', ' ');
        std::ranges::replace(description, '\r', ' ');
        while (!description.empty() && description.back() == ' ')
            description.pop_back();
        return std::unexpected(TransferFailure { TransferFailure::Kind::Transport, std::move(description) });
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &receiver.answer.status);
    return std::move(receiver.answer);
}

}
