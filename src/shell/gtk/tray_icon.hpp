// The notification-area icon with its menu, exported on the session bus for the tray host.
//
//   kTrayEntries   the menu: ids and texts in order (an empty id is the separator)
//   TrayIcon       the icon "main" titled "Dustwick", its menu wired to one handler
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace dw {

struct TrayEntry {
    std::string_view id;
    std::string_view text;
};

inline constexpr TrayEntry kTrayEntries[] = {
    {"open", "Open Dustwick"},
    {"scan", "Scan now"},
    {"", ""},
    {"quit", "Quit Dustwick"},
};

class TrayIcon {
public:
    // Receives the id of the chosen entry, on the UI thread.
    using Handler = std::function<void(std::string_view id)>;

    // `icon_file` is the program's icon on disk; without one the icon has no image.
    static Expected<std::unique_ptr<TrayIcon>, std::string> create(const std::optional<std::filesystem::path>& icon_file,
                                                                   Handler handler);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

private:
    struct Parts;
    explicit TrayIcon(Handler handler);
    static void on_activate(void* item, void* self);

    Handler handler_;
    std::unique_ptr<Parts> parts_;
};

}  // namespace dw
