/*
 * Runs one libcurl GET whose write callback, take_chunk, checks the status and the running size
 * before passing each chunk to the caller's sink, while check_stop polls the request's stop flag.
 * Both callbacks share one Transfer holding the handle, the request, the sink, the byte count and
 * the first failure. fetch reads that failure before libcurl's own result code, so the callback's
 * reason is the one reported.
 */
#include "core/update/fetch.hpp"

#include "core/http/curl_transfer.hpp"

#include <memory>

namespace veskaro {

namespace {

struct Transfer {
    CURL* handle = nullptr;
    FetchRequest const* request = nullptr;
    ChunkSink const* sink = nullptr;
    std::size_t received = 0;
    // Set by take_chunk when it refuses a chunk; it outranks the CURLcode, which then only says
    // the write failed.
    std::optional<FetchFailure> failure;
};

size_t take_chunk(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    size_t const bytes = size * count;
    // An error page is never taken for the body: stop at its first byte.
    long status = 0;
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        transfer.failure = FetchFailure { FetchFailure::Kind::Status, status, "the server answered with status " + std::to_string(status) };
        // Answering 0 instead of the chunk's size makes libcurl end the transfer with a write
        // error.
        return 0;
    }
    // The limit counts bytes actually received, whatever size the server announced; e.g. with
    // 1,048,576 allowed and 1,000,000 already taken, a 100,000-byte chunk is refused.
    if (transfer.received + bytes > transfer.request->body_limit) {
        transfer.failure = FetchFailure { FetchFailure::Kind::TooLarge, status, "the answer is larger than expected" };
        return 0;
    }
    transfer.received += bytes;
    curl_off_t announced = -1;
    curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    std::optional<std::uint64_t> total;
    // libcurl reports -1 when the server sent no length, which reaches the sink as an empty total.
    if (announced >= 0)
        total = static_cast<std::uint64_t>(announced);
    (*transfer.sink)({ reinterpret_cast<std::uint8_t const*>(data), bytes }, total);
    return bytes;
}

int check_stop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto const* stop = static_cast<Transfer*>(user)->request->stop;
    // A nonzero answer makes libcurl abort the transfer, which fetch then reports as a Transport
    // failure through failure_description.
    return stop != nullptr && stop->load() ? 1 : 0;
}

}

std::expected<void, FetchFailure> fetch(FetchRequest const& request, ChunkSink const& sink)
{
    http::init_curl_once();

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle)
        return std::unexpected(FetchFailure { FetchFailure::Kind::Transport, 0, "the HTTP client could not be started" });

    Transfer transfer { .handle = handle.get(), .request = &request, .sink = &sink };
    char error_text[CURL_ERROR_SIZE] = {};
    CURL* curl = handle.get();
    // A redirect may only lead to https: a plain-http loopback feed must not send the download
    // anywhere else in the clear.
    http::set_up_transfer(curl, { .url = request.url, .user_agent = request.user_agent, .allow_http = request.allow_http,
        .redirect_to_http = false, .timeout = request.timeout, .body_limit = request.body_limit, .error_text = error_text,
        .take_body = take_chunk, .body_data = &transfer, .progress = check_stop, .progress_data = &transfer });

    CURLcode const code = curl_easy_perform(curl);
    if (transfer.failure)
        return std::unexpected(std::move(*transfer.failure));
    // libcurl's own size limit ends with this code; it is reported as TooLarge, like the
    // callback's check.
    if (code == CURLE_FILESIZE_EXCEEDED)
        return std::unexpected(FetchFailure { FetchFailure::Kind::TooLarge, 0, "the answer is larger than expected" });
    if (code != CURLE_OK)
        return std::unexpected(FetchFailure { FetchFailure::Kind::Transport, 0, http::failure_description(error_text, code) });

    // An answer without a body never reached the chunk callback, so its status is looked at here.
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        return std::unexpected(FetchFailure { FetchFailure::Kind::Status, status, "the server answered with status " + std::to_string(status) });
    return {};
}

}
