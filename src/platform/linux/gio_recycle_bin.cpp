/*
 * Moves one path into the desktop trash through GIO's g_file_trash, turning a GError into the
 * returned message.
 */
#include "platform/linux/gio_recycle_bin.hpp"

#include <gio/gio.h>

namespace dw {

Expected<void, std::string> GioRecycleBin::move_to_trash(const std::filesystem::path& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    gboolean ok = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (ok) return {};
    // The fallback text stands when GIO fails without setting an error.
    std::string message = error ? error->message : "the item could not be moved to the trash";
    if (error) g_error_free(error);
    return fail(std::move(message));
}

}  // namespace dw
