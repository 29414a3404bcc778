#include "shell/gtk/tray_icon.hpp"

#include <libayatana-appindicator/app-indicator.h>

namespace dw {
namespace {

constexpr const char* kEntryIdKey = "dustwick-tray-entry";

}  // namespace

struct TrayIcon::Parts {
    GtkWidget* menu = nullptr;
    AppIndicator* indicator = nullptr;
};

TrayIcon::TrayIcon(Handler handler) : handler_(std::move(handler)), parts_(std::make_unique<Parts>()) {}

TrayIcon::~TrayIcon() {
    if (parts_->indicator) {
        app_indicator_set_status(parts_->indicator, APP_INDICATOR_STATUS_PASSIVE);
        g_object_unref(parts_->indicator);
    }
    if (parts_->menu) gtk_widget_destroy(parts_->menu);
}

Expected<std::unique_ptr<TrayIcon>, std::string> TrayIcon::create(const std::optional<std::filesystem::path>& icon_file,
                                                                  Handler handler) {
    std::unique_ptr<TrayIcon> tray(new TrayIcon(std::move(handler)));

    GtkWidget* menu = gtk_menu_new();
    if (!menu) return fail(std::string("could not create the tray menu"));
    tray->parts_->menu = g_object_ref_sink(menu);
    for (const TrayEntry& entry : kTrayEntries) {
        // Plain labels: no entry has a keyboard shortcut.
        GtkWidget* item = entry.id.empty() ? gtk_separator_menu_item_new()
                                           : gtk_menu_item_new_with_label(std::string(entry.text).c_str());
        if (!item) return fail("could not create the tray menu item " + std::string(entry.id));
        if (!entry.id.empty()) {
            g_object_set_data_full(G_OBJECT(item), kEntryIdKey, g_strdup(std::string(entry.id).c_str()), g_free);
            g_signal_connect(item, "activate", G_CALLBACK(on_activate), tray.get());
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);

    // The icon is named by its file: the host looks the name up in the file's folder.
    std::string folder = icon_file ? icon_file->parent_path().string() : std::string();
    std::string name = icon_file ? icon_file->stem().string() : std::string();
    AppIndicator* indicator =
        icon_file ? app_indicator_new_with_path("main", name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                                folder.c_str())
                  : app_indicator_new("main", "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (!indicator) return fail(std::string("could not create the tray icon"));
    tray->parts_->indicator = indicator;
    app_indicator_set_title(indicator, "Dustwick");  // what hosts show as the icon's tooltip
    if (icon_file) app_indicator_set_icon_full(indicator, name.c_str(), "Dustwick");
    // Indicator hosts open the menu on a click of either button: the icon has no other action.
    app_indicator_set_menu(indicator, GTK_MENU(menu));
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    return tray;
}

void TrayIcon::on_activate(void* item, void* self) {
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kEntryIdKey));
    auto* tray = static_cast<TrayIcon*>(self);
    if (id && tray->handler_) tray->handler_(id);
}

}  // namespace dw
