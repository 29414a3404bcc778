// The notification-area icon with its menu, exported on the session bus for the tray host.
//
//   kTrayEntries   the menu (shell/tray_entries.hpp, shared with the Windows tray)
//   TrayIcon       the icon "main" titled "Dustwick", its menu wired to one handler, and
//                  whether a tray host shows it at all
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "shell/tray_entries.hpp"

namespace dw {

class TrayIcon {
public:
    // Receives the id of the chosen entry, on the UI thread.
    using Handler = std::function<void(std::string_view id)>;
    // Told, on the UI thread, each time the icon comes into view or goes out of it.
    using ShownChanged = std::function<void(bool shown)>;

    // `icon_file` is the program's icon on disk; without one the icon has no image.
    static Expected<std::unique_ptr<TrayIcon>, std::string> create(const std::optional<std::filesystem::path>& icon_file,
                                                                   Handler handler, ShownChanged shown_changed = {});
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Whether a tray host shows the icon now: a status-notifier host has taken it, or the
    // system-tray icon it falls back to sits in a tray. Without a host (stock GNOME, a bare X
    // session) nothing shows it, and a hidden window could never be brought back.
    bool shown() const;

private:
    struct Parts;
    TrayIcon(Handler handler, ShownChanged shown_changed, std::optional<std::filesystem::path> icon_file);
    static void on_activate(void* item, void* self);

    Handler handler_;
    std::unique_ptr<Parts> parts_;
};

}  // namespace dw
