// The browser keys the WebView2 window keeps from its page, as a pure rule (tested on every
// system). The page is the program, not a site: reloading it would drop its reports and scan
// state while the back end's work runs on, and going back or forward has nowhere to go. The
// developer tools stay reachable only in a build for debugging.
//
//   Modifiers         which of Ctrl, Shift and Alt are held
//   blocks_view_key   whether the window swallows a key (a Windows virtual-key code)
#pragma once

namespace dw::winshell {

struct Modifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

// Reload: F5 and Ctrl+R with or without Ctrl or Shift, the keyboard's Refresh key. History:
// Alt+Left, Alt+Right, the keyboard's Back and Forward keys. With `developer_keys` false also the
// developer tools (F12, Ctrl+Shift+I, J or C) and the page's source (Ctrl+U).
bool blocks_view_key(unsigned virtual_key, Modifiers held, bool developer_keys);

}  // namespace dw::winshell
