#include "shell/gtk/page_scheme.hpp"

#include <cstring>
#include <string>

#include "shell/assets/page_assets.hpp"

namespace dw {
namespace {

void free_text(gpointer data) { delete static_cast<std::string*>(data); }

void answer(WebKitURISchemeRequest* request, gpointer) {
    const gchar* path = webkit_uri_scheme_request_get_path(request);
    const PageAsset* asset = find_page_asset(path ? path : "/");
    // The view cannot decode Brotli on its own scheme, so it gets the original bytes.
    std::optional<std::string> bytes = asset ? decompress_asset(*asset) : std::nullopt;
    if (!bytes) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no page file at %s", path ? path : "/");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    auto* text = new std::string(std::move(*bytes));
    GBytes* data = g_bytes_new_with_free_func(text->data(), text->size(), free_text, text);
    gsize size = g_bytes_get_size(data);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
    // The view takes a bare media type here; the page's files are UTF-8, which is what the
    // document declares and what module scripts always are.
    std::string mime(asset->mime.substr(0, asset->mime.find(';')));

    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(data);
}

}  // namespace

void register_page_scheme(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, kPageScheme, answer, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
}

bool is_page_uri(const char* uri) {
    const std::size_t n = std::strlen(kPageScheme);
    return uri && std::strncmp(uri, kPageScheme, n) == 0 && uri[n] == ':';
}

}  // namespace dw
