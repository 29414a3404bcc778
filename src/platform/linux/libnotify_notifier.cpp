#include "platform/linux/libnotify_notifier.hpp"

#include <libnotify/notify.h>

namespace dw {

LibnotifyNotifier::~LibnotifyNotifier() {
    std::lock_guard lock(mutex_);
    if (initialised_) notify_uninit();
}

Expected<void, std::string> LibnotifyNotifier::init(const std::string& app_name) {
    std::lock_guard lock(mutex_);
    if (!initialised_ && !notify_init(app_name.c_str()))
        return fail(std::string("could not start desktop notifications"));
    initialised_ = true;
    return {};
}

Expected<void, std::string> LibnotifyNotifier::notify(const std::string& title, const std::string& body) {
    std::lock_guard lock(mutex_);
    if (!initialised_) return fail(std::string("desktop notifications are not started"));
    NotifyNotification* note = notify_notification_new(title.c_str(), body.c_str(), nullptr);
    GError* error = nullptr;
    bool shown = notify_notification_show(note, &error);
    std::string reason = error ? error->message : "the notification service did not take the notification";
    if (error) g_error_free(error);
    g_object_unref(note);
    if (!shown) return fail(std::move(reason));
    return {};
}

}  // namespace dw
