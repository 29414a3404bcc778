// Chooses a tray entry of a running dustwick.exe, or opens its tray menu, as a click would: the
// Wine check has no mouse on a notification area. The message goes to the tray icon's hidden
// window, so what follows is the program's own path for that entry.
//
//   tray-poke ENTRY   ENTRY: an entry's id ("open", "scan", "quit"), or "menu"
//
// Exits 0 once the message is posted, 1 when no running program has a tray window, 2 for a bad
// argument.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/windows/notification_area_icon.hpp"
#include "shell/tray_entries.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tray-poke open|scan|quit|menu\n");
        return 2;
    }
    const std::string wanted = argv[1];
    UINT message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    if (wanted == "menu") {
        message = dw::kTrayCallbackMessage;
        lparam = WM_RBUTTONUP;
    } else {
        for (std::size_t i = 0; i < std::size(dw::kTrayEntries); ++i) {
            if (!dw::kTrayEntries[i].id.empty() && dw::kTrayEntries[i].id == wanted) {
                message = WM_COMMAND;
                wparam = dw::tray_command_id(i);
            }
        }
        if (message == 0) {
            std::fprintf(stderr, "tray-poke: no tray entry \"%s\"\n", wanted.c_str());
            return 2;
        }
    }
    HWND window = FindWindowW(dw::kTrayWindowClass, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "tray-poke: no running program with a tray icon\n");
        return 1;
    }
    return PostMessageW(window, message, wparam, lparam) ? 0 : 1;
}
