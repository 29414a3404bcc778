/*
 * Puts one icon in the notification area on a hidden window, shows a popup menu when the icon is
 * clicked, and passes the chosen entry's id to one handler. create registers the window class and
 * makes the window. It then points the window's user data at the object, and only after that swaps
 * in window_procedure, so each routed message reaches a fully built object. The destructor undoes
 * these steps in reverse. Each shell call names the icon by window and kIconId and runs under
 * shell_mutex_, since balloons can come from other threads.
 */
#include "platform/windows/notification_area_icon.hpp"

#include <shellapi.h>

#include <cstring>

#include "fs/utf16.hpp"
#include "fs/windows/system_error.hpp"
#include "platform/windows/balloon_text.hpp"

namespace dw {

namespace {

// Together with the window handle, this identifies the icon in every shell call; the window
// carries only this one icon.
constexpr UINT kIconId = 1;

std::u16string units_of(const std::string& text) { return fs::utf16::from_utf8(text); }

std::wstring wide_of(const std::u16string& units) { return std::wstring(units.begin(), units.end()); }

template <std::size_t N>
void copy_into(wchar_t (&buffer)[N], const std::u16string& text) {
    // fit_units is given the array's full length, and the terminator is then written just past the
    // copied units, so its result must leave room for that. The memcpy relies on char16_t and
    // wchar_t being the same 2-byte unit on Windows.
    std::u16string fitted = fit_units(text, N);
    std::memcpy(buffer, fitted.data(), fitted.size() * sizeof(wchar_t));
    buffer[fitted.size()] = L'\0';
}

bool register_window_class() {
    // Runs once per process. A class that already exists counts as success, and a failure is kept
    // too, so later calls do not try again.
    static const bool registered = [] {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = DefWindowProcW;  // replaced per window once it exists
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = kTrayWindowClass;
        return RegisterClassExW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

}  // namespace

NotificationAreaIcon::NotificationAreaIcon(std::vector<TrayMenuEntry> menu, HICON icon, Handler handler,
                                           std::wstring tooltip)
    : menu_(std::move(menu)), icon_(icon), handler_(std::move(handler)), tooltip_(std::move(tooltip)) {}

Expected<std::unique_ptr<NotificationAreaIcon>, std::string> NotificationAreaIcon::create(
    const std::string& tooltip, std::vector<TrayMenuEntry> menu, HICON icon, Handler handler) {
    if (!register_window_class())
        return fail("the tray icon's window class could not be registered: " + fs::windows_impl::last_error_text());
    std::unique_ptr<NotificationAreaIcon> tray(
        new NotificationAreaIcon(std::move(menu), icon, std::move(handler), wide_of(units_of(tooltip))));
    // A hidden top-level window rather than a message-only one: the menu needs a window that can
    // come to the foreground, or it would not close when the user clicks elsewhere.
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, kTrayWindowClass, L"Dustwick", WS_POPUP, 0, 0, 0, 0, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    // On this return and the one after add_icon, tray's destructor runs. With no window it does
    // nothing; otherwise it removes the icon and destroys the window.
    if (window == nullptr)
        return fail("the tray icon's window could not be created: " + fs::windows_impl::last_error_text());
    tray->window_ = window;
    // The user data is set before the procedure is swapped in, so window_procedure never gets a
    // message for this window without its object.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(tray.get()));
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NotificationAreaIcon::window_procedure));
    // Explorer announces itself again after it restarted; the icon is then added anew.
    tray->taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
    if (!tray->add_icon()) return fail(std::string("the tray icon could not be added to the notification area"));
    return tray;
}

NotificationAreaIcon::~NotificationAreaIcon() {
    // A create that failed before the window existed leaves nothing to undo.
    if (window_ == nullptr) return;
    {
        std::lock_guard lock(shell_mutex_);
        NOTIFYICONDATAW data = icon_data();
        Shell_NotifyIconW(NIM_DELETE, &data);
    }
    // Cleared first, so messages sent while the window is destroyed go to DefWindowProcW instead
    // of this half-destroyed object.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

NOTIFYICONDATAW NotificationAreaIcon::icon_data() const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = kIconId;
    return data;
}

bool NotificationAreaIcon::add_icon() {
    std::lock_guard lock(shell_mutex_);
    NOTIFYICONDATAW data = icon_data();
    data.uFlags = NIF_MESSAGE | NIF_TIP | NIF_SHOWTIP | (icon_ != nullptr ? NIF_ICON : 0);
    data.uCallbackMessage = kTrayCallbackMessage;
    data.hIcon = icon_;
    copy_into(data.szTip, std::u16string(tooltip_.begin(), tooltip_.end()));
    return Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

Expected<void, std::string> NotificationAreaIcon::show_balloon(const std::string& title, const std::string& body) {
    std::lock_guard lock(shell_mutex_);
    NOTIFYICONDATAW data = icon_data();
    // Only the balloon fields are sent, so NIM_MODIFY leaves the tooltip, icon and callback as
    // add_icon set them.
    data.uFlags = NIF_INFO;
    copy_into(data.szInfoTitle, units_of(title));
    copy_into(data.szInfo, units_of(body));
    data.dwInfoFlags = NIIF_INFO;
    if (!Shell_NotifyIconW(NIM_MODIFY, &data)) return fail(std::string("the notification could not be shown"));
    return {};
}

void NotificationAreaIcon::show_menu() {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) return;
    // Entry i gets command id i + 1, which keeps 0 free; an entry with an empty id becomes a
    // separator with no command. For entries open, separator, quit, the ids are 1, none and 3.
    for (std::size_t i = 0; i < menu_.size(); ++i) {
        if (menu_[i].id.empty()) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            std::wstring text = wide_of(units_of(menu_[i].text));
            AppendMenuW(menu, MF_STRING, tray_command_id(i), text.c_str());
        }
    }
    POINT at{};
    GetCursorPos(&at);
    // The menu closes on a click elsewhere only while its window is in the foreground; the empty
    // message afterwards lets a second click on the icon open it again at once.
    SetForegroundWindow(window_);
    // Without TPM_RETURNCMD, the choice arrives as WM_COMMAND on window_, and on_message handles
    // it.
    TrackPopupMenuEx(menu, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN | TPM_RIGHTALIGN, at.x, at.y, window_, nullptr);
    PostMessageW(window_, WM_NULL, 0, 0);
    DestroyMenu(menu);
}

LRESULT CALLBACK NotificationAreaIcon::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<NotificationAreaIcon*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    return self->on_message(message, wparam, lparam);
}

LRESULT NotificationAreaIcon::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kTrayCallbackMessage) {
        // Either button opens the menu; the icon has no action of its own.
        switch (LOWORD(lparam)) {
            case WM_LBUTTONUP:
            case WM_RBUTTONUP:
            case WM_CONTEXTMENU:
            case NIN_SELECT:
            case NIN_KEYSELECT:
                show_menu();
                break;
            default:
                break;
        }
        return 0;
    }
    // HIWORD 0 marks a command from a menu. The id is mapped back by search, so choosing quit with
    // id 3 finds index 2.
    if (message == WM_COMMAND && HIWORD(wparam) == 0) {
        UINT command = LOWORD(wparam);
        for (std::size_t i = 0; i < menu_.size(); ++i) {
            if (tray_command_id(i) == command && !menu_[i].id.empty()) {
                // A copy: the handler may end the program, and with it this icon.
                std::string id = menu_[i].id;
                if (handler_) handler_(id);
                break;
            }
        }
        return 0;
    }
    // The nonzero test matters: RegisterWindowMessageW gives 0 on failure, and 0 is WM_NULL, which
    // show_menu posts itself, so every menu would otherwise add the icon again.
    if (taskbar_created_ != 0 && message == taskbar_created_) {
        add_icon();
        return 0;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace dw
