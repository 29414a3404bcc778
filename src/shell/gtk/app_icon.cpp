#include "shell/gtk/app_icon.hpp"

#include <gtk/gtk.h>

namespace dw {

GList* app_icon_pixbufs(const std::filesystem::path& drawing) {
    GList* list = nullptr;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_size(drawing.c_str(), size, size, nullptr);
        if (!pixbuf) break;  // the file is unreadable at every size alike
        list = g_list_append(list, pixbuf);
    }
    return list;
}

void use_app_icon(const ProgramFiles& files) {
    if (!files.icon_file) return;
    if (files.installed()) {
        // By name, so the theme's pre-rendered sizes are used and a theme may replace it.
        gtk_window_set_default_icon_name(files.desktop_id.c_str());
    } else if (GList* icons = app_icon_pixbufs(*files.icon_file)) {
        gtk_window_set_default_icon_list(icons);
        g_list_free_full(icons, g_object_unref);
    }
}

}  // namespace dw
