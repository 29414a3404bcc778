// The window that shows the page, as the Windows front end sees it: the program's own window on
// WebView2 (webview_window.hpp), or, without the runtime, Edge in app mode (edge_app_window.hpp)
// or a tab of the default browser (browser_page_window.hpp) on the loopback server's page.
//
// Every call comes on the front end's UI thread. A window that can tell when the user closed it
// reports that through the callback it was made with, on the UI thread as well.
#pragma once

#include <string>

#include "common/result.hpp"

namespace dw::winshell {

class PageWindow {
public:
    virtual ~PageWindow() = default;

    // Shows the page at `url` (the loopback server's; the program's own window has its page
    // already): opens the window, or brings it to the front (un-minimised, with the keyboard
    // focus) when it is open already.
    virtual Expected<void, std::string> show(const std::string& url) = 0;

    // Ends the window for good, when the program ends.
    virtual void close() = 0;

    // The native window a dialog should belong to, or null when there is none to give.
    virtual void* dialog_owner() const = 0;
};

}  // namespace dw::winshell
