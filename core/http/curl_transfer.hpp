#pragma once

// The set-up every libcurl transfer of the program shares: the protocols it may speak and be
// redirected to, the limits, and the callbacks that take the body and can stop it.

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace veskaro::http {

// Starts libcurl's global state once per process, before the first handle is made.
void init_curl_once();

struct TransferSetup {
    std::string const& url;
    std::string const& user_agent;
    // Plain http besides https, for a test server on this machine.
    bool allow_http = false;
    // Whether a redirect may lead to plain http too (only when `allow_http`); otherwise a redirect
    // goes to https alone.
    bool redirect_to_http = false;
    // For the whole request.
    std::chrono::milliseconds timeout;
    std::size_t body_limit = 0;
    // CURL_ERROR_SIZE bytes that libcurl fills with a failure's detail.
    char* error_text = nullptr;
    curl_write_callback take_body = nullptr;
    void* body_data = nullptr;
    // Asked about once a second even on a stalled connection, so stopping never waits for the
    // whole time-out: a non-zero answer ends the transfer.
    curl_xferinfo_callback progress = nullptr;
    void* progress_data = nullptr;
};

// Sets the options above on the handle; other options are the caller's.
void set_up_transfer(CURL* handle, TransferSetup const& setup);

// libcurl's description of a failure on one line: its detail texts may end in (or hold) line
// breaks.
[[nodiscard]] std::string failure_description(char const* error_text, CURLcode code);

}
