/*
 * Shares one libcurl set-up across transfers: a global initialisation done once per process, the
 * options each handle takes from a TransferSetup, and a one-line failure text built after a
 * transfer fails.
 */
#include "core/http/curl_transfer.hpp"

#include <algorithm>
#include <mutex>

namespace veskaro::http {

void init_curl_once()
{
    static std::once_flag flag;
    std::call_once(flag, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void set_up_transfer(CURL* handle, TransferSetup const& setup)
{
    char const* protocols = setup.allow_http ? "http,https" : "https";
    curl_easy_setopt(handle, CURLOPT_URL, setup.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, protocols);
    // Without `redirect_to_http`, a redirect may reach only https, even when the first request was
    // allowed plain http.
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, setup.redirect_to_http ? protocols : "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, setup.user_agent.c_str());
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(setup.timeout.count()));
    // Keeps libcurl from using signals for its time-outs, which is needed when transfers run on
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(setup.body_limit));
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, setup.error_text);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, setup.take_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, setup.body_data);
    // Progress reporting must be switched on, or libcurl never calls the progress callback that
    // can stop the transfer.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, setup.progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, setup.progress_data);
}

std::string failure_description(char const* error_text, CURLcode code)
{
    // The error buffer's detail is preferred; when it is null or empty, the code's generic text is
    // used.
    std::string text = error_text != nullptr && error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    std::ranges::replace(text, '\n', ' ');
    std::ranges::replace(text, '\r', ' ');
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

}
