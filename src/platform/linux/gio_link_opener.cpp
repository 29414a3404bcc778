#include "platform/linux/gio_link_opener.hpp"

#include <gio/gio.h>

namespace dw {

Expected<void, std::string> GioLinkOpener::open_url(const std::string& url) {
    GError* error = nullptr;
    // No browser is named: the desktop's default handler for the scheme decides.
    if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
    std::string message = error ? error->message : "no application can open the address";
    if (error) g_error_free(error);
    return fail(std::move(message));
}

}  // namespace dw
