/*
 * Decides from a virtual-key code and the held modifiers whether the view swallows a key. Reload
 * and history keys are blocked in every build. F12 and the Ctrl+Shift+I, J and C and Ctrl+U chords
 * are blocked only when developer keys are off.
 */
#include "shell/windows/view_keys.hpp"

namespace dw::winshell {
namespace {

// Windows' virtual-key codes, named here so the rule needs no Windows header.
constexpr unsigned kLeft = 0x25;
constexpr unsigned kRight = 0x27;
constexpr unsigned kF5 = 0x74;
constexpr unsigned kF12 = 0x7B;
constexpr unsigned kBrowserBack = 0xA6;
constexpr unsigned kBrowserForward = 0xA7;
constexpr unsigned kBrowserRefresh = 0xA8;

}  // namespace

bool blocks_view_key(unsigned key, Modifiers held, bool developer_keys) {
    switch (key) {
        case kF5:
        case kBrowserRefresh:
        case kBrowserBack:
        case kBrowserForward:
            return true;
        case 'R':
            return held.ctrl;
        case kLeft:
        case kRight:
            // Alt+Left with Ctrl or Shift also held passes through to the page.
            return held.alt && !held.ctrl && !held.shift;
        case kF12:
            return !developer_keys;
        case 'I':
        case 'J':
        case 'C':
            return !developer_keys && held.ctrl && held.shift && !held.alt;
        case 'U':
            return !developer_keys && held.ctrl && !held.shift && !held.alt;
        default:
            return false;
    }
}

}  // namespace dw::winshell
