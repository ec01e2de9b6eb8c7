#include "platform/scheme.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <webkit2/webkit2.h>

#include "platform/gzip.hpp"
#include "platform/main_thread.hpp"
#include "platform/page_assets.hpp"
#include "platform/read_ahead.hpp"
#include "platform/route.hpp"
#include "platform/settle_once.hpp"

namespace veskaro::platform {

PageAsset const* find_page_asset(std::string_view path)
{
    // The bare root serves the index; the lookup is a linear scan, and the pointer points into the
    // embedded list.
    if (path == "/")
        path = "/index.html";
    auto assets = page_assets();
    auto it = std::ranges::find_if(assets, [&](PageAsset const& asset) { return asset.path == path; });
    return it == assets.end() ? nullptr : &*it;
}

namespace {

// How long after the last answer its freed pages are kept for the next one. The page reads the
// library again after each change it is told of, and changes come in runs (a scan, an import).
constexpr auto quiet_before_trim = std::chrono::seconds(3);

void finish(WebKitURISchemeRequest* request, std::string const& policy, GInputStream* stream, gint64 length, int status,
    std::string_view content_type)
{
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    auto type = std::string(content_type);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    // Every response carries the policy, forbids type sniffing and is never cached, so each read
    // of the library reaches this code again.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response, headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

// The body is handed over to WebKit, which frees it once sent.
void finish_owned(WebKitURISchemeRequest* request, std::string const& policy, int status, std::string body,
    std::string_view content_type)
{
    // The string moves to the heap and is deleted by the free function once the last reference to
    // the bytes goes; the stream handed to WebKit keeps them alive after the unrefs below.
    auto* owned = new std::string(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(),
        [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    finish(request, policy, stream, static_cast<gint64>(g_bytes_get_size(bytes)), status, content_type);
    g_bytes_unref(bytes);
    g_object_unref(stream);
}

void finish_text(WebKitURISchemeRequest* request, std::string const& policy, int status, std::string_view text)
{
    finish_owned(request, policy, status, std::string(text), "text/plain; charset=utf-8");
}

// The answer's text compressed, or the message the page shows.
ReadAhead::Body compressed(CommandResult const& result)
{
    // A failed command passes its message through unchanged.
    if (!result)
        return std::unexpected(result.error());
    auto body = gzip_fast(result->dump());
    if (!body) {
        std::fprintf(stderr, "Veskaro: compressing an answer failed: %s\n", body.error().c_str());
        return std::unexpected(std::string("The answer could not be sent to the window."));
    }
    return body;
}

// Frees the answer's text; the pages it held go back to the system once answers stop coming.
void release(CommandResult&& result, QuietTrim& trim)
{
    {
        // Moving the result into a local that ends at the brace frees its text before the trim is
        // told.
        auto const freed = std::move(result);
    }
    trim.note();
}

// Ends a request with an answer's body, gzipped, or with its message and status 500.
void finish_answer(WebKitURISchemeRequest* request, std::string const& policy, ReadAhead::Body body)
{
    if (body)
        finish_owned(request, policy, 200, std::move(*body), "application/gzip");
    else
        finish_text(request, policy, 500, body.error());
}

// Runs the library's command. Its answer is compressed on the thread that answered, not on the
// main thread, then delivered on the main thread.
void run_answer(PageScheme::CommandRunner const& commands, std::shared_ptr<QuietTrim> const& trim,
    std::function<void(ReadAhead::Body)> deliver)
{
    // The callback runs on whatever thread answered, so gzip runs there; only the delivery, which
    // finishes a WebKit request, goes to the main thread.
    commands(std::string(fetched_command), settle_once([trim, deliver = std::move(deliver)](CommandResult result) {
        auto body = compressed(result);
        release(std::move(result), *trim);
        run_on_main([deliver, body = std::move(body)]() mutable { deliver(std::move(body)); });
    }));
}

void answer_command(WebKitURISchemeRequest* request, PageScheme& scheme, std::string_view name)
{
    // Only the library command is served; until a runner is given, it too is not found.
    if (name != fetched_command || !scheme.commands()) {
        finish_text(request, scheme.policy(), 404, "Not found");
        return;
    }
    // The request may be finished later from the main loop, so it is kept alive until deliver has
    // finished it and drops the reference.
    g_object_ref(request);
    auto deliver = [request, policy = scheme.policy()](ReadAhead::Body body) {
        finish_answer(request, policy, std::move(body));
        g_object_unref(request);
    };
    // take gets a copy, so deliver is still whole to move on when no read was ahead and the
    // command runs now.
    if (scheme.take_read_ahead(deliver))
        return;
    run_answer(scheme.commands(), scheme.trim(), std::move(deliver));
}

void serve_file(WebKitURISchemeRequest* request, PageScheme const& scheme, std::string_view encoded)
{
    // The remainder is still percent-encoded; the scope decides whether it names an allowed file,
    // and anything it refuses is 403.
    auto path = scheme.scope().resolve(encoded);
    if (!path) {
        finish_text(request, scheme.policy(), 403, "Forbidden");
        return;
    }
    GFile* file = g_file_new_for_path(path->c_str());
    GError* error = nullptr;
    GFileInputStream* stream = g_file_read(file, nullptr, &error);
    // The size comes from the open stream; when it cannot be read, -1 goes to WebKit as the
    // length.
    GFileInfo* info = stream != nullptr ? g_file_input_stream_query_info(stream, G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, nullptr) : nullptr;
    if (stream == nullptr) {
        g_clear_error(&error);
        finish_text(request, scheme.policy(), 404, "Not found");
    } else {
        gint64 size = info != nullptr ? g_file_info_get_size(info) : -1;
        finish(request, scheme.policy(), G_INPUT_STREAM(stream), size, 200, mime_type(path->string()));
    }
    if (info != nullptr)
        g_object_unref(info);
    if (stream != nullptr)
        g_object_unref(stream);
    g_object_unref(file);
}

void on_request(WebKitURISchemeRequest* request, gpointer data)
{
    auto& scheme = *static_cast<PageScheme*>(data);
    auto path = page_path(webkit_uri_scheme_request_get_uri(request));
    if (!path) {
        finish_text(request, scheme.policy(), 404, "Not found");
        return;
    }
    if (path->starts_with(files_prefix)) {
        serve_file(request, scheme, std::string_view(*path).substr(files_prefix.size()));
        return;
    }
    if (path->starts_with(answers_prefix)) {
        answer_command(request, scheme, std::string_view(*path).substr(answers_prefix.size()));
        return;
    }
    // Only page files are decoded here; a malformed or NUL escape ends as 404, like an unknown
    // file.
    auto decoded = percent_decode(*path);
    PageAsset const* asset = decoded ? find_page_asset(*decoded) : nullptr;
    if (asset == nullptr) {
        finish_text(request, scheme.policy(), 404, "Not found");
        return;
    }
    auto bytes = asset->bytes();
    // The embedded bytes live as long as the program: no copy.
    GInputStream* stream = g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
    finish(request, scheme.policy(), stream, static_cast<gint64>(bytes.size()), 200, mime_type(asset->path));
    g_object_unref(stream);
}

}

// The scope is held by reference and must outlive the scheme.
PageScheme::PageScheme(std::string policy, FolderScope const& scope)
    : m_policy(std::move(policy))
    , m_scope(scope)
    , m_read_ahead(std::make_shared<ReadAhead>())
    , m_trim(std::make_shared<QuietTrim>(quiet_before_trim))
{
}

void PageScheme::answer_commands_with(CommandRunner runner)
{
    m_commands = std::move(runner);
}

void PageScheme::read_ahead()
{
    // Without a runner nothing is expected, and the page's ask is answered 404.
    if (!m_commands)
        return;
    m_read_ahead->expect();
    // The lambda holds its own share of the ReadAhead, so a read that ends after the scheme is
    // gone still has somewhere to land.
    run_answer(m_commands, m_trim, [ahead = m_read_ahead](ReadAhead::Body body) { ahead->arrive(std::move(body)); });
}

bool PageScheme::take_read_ahead(ReadAhead::Deliver const& deliver)
{
    return m_read_ahead->take(deliver);
}

void PageScheme::forget_read_ahead()
{
    m_read_ahead->forget();
}

void PageScheme::register_on(WebKitWebContext* context)
{
    // The scheme itself is the user data, with no destroy function, so it must outlive the
    // context's requests.
    webkit_web_context_register_uri_scheme(context, "veskaro", on_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "veskaro");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "veskaro");
}

}
