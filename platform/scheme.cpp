#include "platform/scheme.hpp"

#include <algorithm>

#include <webkit2/webkit2.h>

#include "platform/page_assets.hpp"
#include "platform/route.hpp"

namespace veskaro::platform {

PageAsset const* find_page_asset(std::string_view path)
{
    if (path == "/")
        path = "/index.html";
    auto assets = page_assets();
    auto it = std::ranges::find_if(assets, [&](PageAsset const& asset) { return asset.path == path; });
    return it == assets.end() ? nullptr : &*it;
}

namespace {

void finish(WebKitURISchemeRequest* request, PageScheme const& scheme, GInputStream* stream, gint64 length, int status,
    std::string_view content_type)
{
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    auto type = std::string(content_type);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", scheme.policy().c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response, headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

void finish_text(WebKitURISchemeRequest* request, PageScheme const& scheme, int status, std::string_view text)
{
    GInputStream* stream = g_memory_input_stream_new_from_data(g_strndup(text.data(), text.size()), static_cast<gssize>(text.size()), g_free);
    finish(request, scheme, stream, static_cast<gint64>(text.size()), status, "text/plain; charset=utf-8");
    g_object_unref(stream);
}

void serve_file(WebKitURISchemeRequest* request, PageScheme const& scheme, std::string_view encoded)
{
    auto path = scheme.scope().resolve(encoded);
    if (!path) {
        finish_text(request, scheme, 403, "Forbidden");
        return;
    }
    GFile* file = g_file_new_for_path(path->c_str());
    GError* error = nullptr;
    GFileInputStream* stream = g_file_read(file, nullptr, &error);
    GFileInfo* info = stream != nullptr ? g_file_input_stream_query_info(stream, G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, nullptr) : nullptr;
    if (stream == nullptr) {
        g_clear_error(&error);
        finish_text(request, scheme, 404, "Not found");
    } else {
        gint64 size = info != nullptr ? g_file_info_get_size(info) : -1;
        finish(request, scheme, G_INPUT_STREAM(stream), size, 200, mime_type(path->string()));
    }
    if (info != nullptr)
        g_object_unref(info);
    if (stream != nullptr)
        g_object_unref(stream);
    g_object_unref(file);
}

void on_request(WebKitURISchemeRequest* request, gpointer data)
{
    auto const& scheme = *static_cast<PageScheme const*>(data);
    auto path = page_path(webkit_uri_scheme_request_get_uri(request));
    if (!path) {
        finish_text(request, scheme, 404, "Not found");
        return;
    }
    if (path->starts_with(files_prefix)) {
        serve_file(request, scheme, std::string_view(*path).substr(files_prefix.size()));
        return;
    }
    auto decoded = percent_decode(*path);
    PageAsset const* asset = decoded ? find_page_asset(*decoded) : nullptr;
    if (asset == nullptr) {
        finish_text(request, scheme, 404, "Not found");
        return;
    }
    auto bytes = asset->bytes();
    // The embedded bytes live as long as the program: no copy.
    GInputStream* stream = g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
    finish(request, scheme, stream, static_cast<gint64>(bytes.size()), 200, mime_type(asset->path));
    g_object_unref(stream);
}

}

PageScheme::PageScheme(std::string policy, FolderScope const& scope)
    : m_policy(std::move(policy))
    , m_scope(scope)
{
}

void PageScheme::register_on(WebKitWebContext* context)
{
    webkit_web_context_register_uri_scheme(context, "veskaro", on_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "veskaro");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "veskaro");
}

}
