// What the web view keeps of a browser's own keys and context menu.
#include <gtest/gtest.h>

#include "shell/gtk/view_rules.hpp"

namespace dw {
namespace {

// F5 with or without Ctrl, Ctrl+r, Ctrl+Shift+R and the Reload key reload; a bare r, Shift+R, F6
// and Ctrl+c do not.
TEST(ViewRules, ReloadKeysAreTheBrowsersOnes) {
    const auto ctrl = GDK_CONTROL_MASK;
    // Or-ing two masks gives an int, so the result is cast back to GdkModifierType.
    const auto ctrl_shift = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    const auto none = static_cast<GdkModifierType>(0);
    struct Case {
        guint keyval;
        GdkModifierType state;
        bool reloads;
    };
    for (const Case& c : {Case{GDK_KEY_F5, none, true}, Case{GDK_KEY_F5, ctrl, true}, Case{GDK_KEY_r, ctrl, true},
                          Case{GDK_KEY_R, ctrl_shift, true}, Case{GDK_KEY_Reload, none, true},
                          // Typing an r, or other function keys, is left alone.
                          Case{GDK_KEY_r, none, false}, Case{GDK_KEY_R, GDK_SHIFT_MASK, false},
                          Case{GDK_KEY_F6, none, false}, Case{GDK_KEY_c, ctrl, false}})
        EXPECT_EQ(is_reload_key(c.keyval, c.state), c.reloads) << gdk_keyval_name(c.keyval) << " " << c.state;
}

TEST(ViewRules, OnlyATextFieldKeepsCutCopyAndPaste) {
    // Cut, copy and paste are kept only when the second argument is true.
    for (auto action : {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE}) {
        EXPECT_TRUE(keeps_context_action(action, true)) << action;
        EXPECT_FALSE(keeps_context_action(action, false)) << action;
    }
    // Navigation, inspection, select-all and no-action entries are dropped even when the second
    // argument is true.
    for (auto action : {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
                        WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, WEBKIT_CONTEXT_MENU_ACTION_STOP,
                        WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
                        WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION})
        EXPECT_FALSE(keeps_context_action(action, true)) << action;
}

}  // namespace
}  // namespace dw
