// Desktop notifications on Windows: a balloon on the program's tray icon. The notifier is handed
// to the back end before the icon exists; until the icon is attached (and after it is detached)
// a notification fails plainly.
#pragma once

#include <atomic>

#include "platform/notifier.hpp"
#include "platform/windows/notification_area_icon.hpp"

namespace dw {

class TrayBalloonNotifier final : public Notifier {
public:
    // The icon must stay until it is detached (null), and nothing may notify while it goes.
    void attach(NotificationAreaIcon* icon) { icon_.store(icon); }

    Expected<void, std::string> notify(const std::string& title, const std::string& body) override {
        NotificationAreaIcon* icon = icon_.load();
        if (icon == nullptr) return fail(std::string("there is no tray icon to show the notification on"));
        return icon->show_balloon(title, body);
    }

private:
    std::atomic<NotificationAreaIcon*> icon_{nullptr};
};

}  // namespace dw
