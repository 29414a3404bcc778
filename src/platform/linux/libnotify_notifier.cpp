/*
 * Sends desktop notifications through libnotify, with one mutex guarding every call into the
 * library as well as the stored icon and menu entry id. init must succeed before notify, and the
 * destructor shuts the library down only if init did.
 */
#include "platform/linux/libnotify_notifier.hpp"

#include <libnotify/notify.h>

namespace dw {

LibnotifyNotifier::~LibnotifyNotifier() {
    std::lock_guard lock(mutex_);
    if (initialised_) notify_uninit();
}

namespace {

// The icon as the notification service takes it: a theme name, or the address of a file.
std::string notification_icon(const ProgramFiles& files) {
    // No icon file gives an empty string, which notify passes as no icon; an installed copy uses
    // its desktop id as the theme icon name.
    if (!files.icon_file) return {};
    if (files.installed()) return files.desktop_id;
    gchar* uri = g_filename_to_uri(files.icon_file->c_str(), nullptr, nullptr);
    std::string address = uri ? uri : "";
    g_free(uri);
    return address;
}

}  // namespace

Expected<void, std::string> LibnotifyNotifier::init(const std::string& app_name,
                                                    const ProgramFiles& files) {
    std::lock_guard lock(mutex_);
    // A second init skips notify_init but still refreshes the icon and the menu entry id.
    if (!initialised_ && !notify_init(app_name.c_str()))
        return fail(std::string("could not start desktop notifications"));
    initialised_ = true;
    icon_ = notification_icon(files);
    desktop_id_ = files.installed() ? files.desktop_id : std::string();
    return {};
}

Expected<void, std::string> LibnotifyNotifier::notify(const std::string& title, const std::string& body) {
    std::lock_guard lock(mutex_);
    if (!initialised_) return fail(std::string("desktop notifications are not started"));
    NotifyNotification* note = notify_notification_new(title.c_str(), body.c_str(),
                                                       icon_.empty() ? nullptr : icon_.c_str());
    if (!desktop_id_.empty())
        notify_notification_set_hint(note, "desktop-entry",
                                     g_variant_new_string(desktop_id_.c_str()));
    GError* error = nullptr;
    bool shown = notify_notification_show(note, &error);
    // The message is copied before the error is freed; the notification object is released whether
    // or not it was shown.
    std::string reason = error ? error->message : "the notification service did not take the notification";
    if (error) g_error_free(error);
    g_object_unref(note);
    if (!shown) return fail(std::move(reason));
    return {};
}

}  // namespace dw
