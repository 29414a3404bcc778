// The program's icon in the notification area (tray) with its menu, and the balloons shown on
// it. The icon lives on a hidden window of its own, on the thread that creates it; that thread
// must run a message loop.
//
//   TrayMenuEntry           one menu entry (an empty id is a separator)
//   NotificationAreaIcon    the icon: its menu wired to one handler, balloons from any thread
//   kTrayWindowClass, kTrayCallbackMessage, tray_command_id
//                           how the icon's hidden window is found and spoken to
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace dw {

struct TrayMenuEntry {
    std::string id;
    std::string text;
};

inline constexpr const wchar_t* kTrayWindowClass = L"DustwickTrayWindow";
// What the shell sends the window for clicks on the icon (lParam: the mouse message).
inline constexpr UINT kTrayCallbackMessage = WM_APP + 1;

// The WM_COMMAND id of the entry at `index` in the menu.
constexpr UINT tray_command_id(std::size_t index) { return static_cast<UINT>(index + 1); }

class NotificationAreaIcon {
public:
    // Receives the id of the chosen entry, on the icon's thread.
    using Handler = std::function<void(std::string_view id)>;

    // `icon` stays the caller's (null: the icon has no image).
    static Expected<std::unique_ptr<NotificationAreaIcon>, std::string> create(const std::string& tooltip,
                                                                               std::vector<TrayMenuEntry> menu,
                                                                               HICON icon, Handler handler);
    ~NotificationAreaIcon();
    NotificationAreaIcon(const NotificationAreaIcon&) = delete;
    NotificationAreaIcon& operator=(const NotificationAreaIcon&) = delete;

    // A balloon with an information mark on the icon; from any thread.
    Expected<void, std::string> show_balloon(const std::string& title, const std::string& body);

    HWND window() const { return window_; }

private:
    NotificationAreaIcon(std::vector<TrayMenuEntry> menu, HICON icon, Handler handler, std::wstring tooltip);
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);
    NOTIFYICONDATAW icon_data() const;
    bool add_icon();
    void show_menu();

    std::vector<TrayMenuEntry> menu_;
    HICON icon_;
    Handler handler_;
    std::wstring tooltip_;
    HWND window_ = nullptr;
    UINT taskbar_created_ = 0;
    std::mutex shell_mutex_;  // balloons come from other threads
};

}  // namespace dw
