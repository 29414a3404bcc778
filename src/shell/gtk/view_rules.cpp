/*
 * Both rules are pure tests. The key value is lowercased first, so Ctrl+Shift+R matches like
 * Ctrl+R. Context actions are kept only inside a text field.
 */
#include "shell/gtk/view_rules.hpp"

namespace dw {

bool is_reload_key(guint keyval, GdkModifierType state) {
    switch (gdk_keyval_to_lower(keyval)) {
        case GDK_KEY_F5:
        case GDK_KEY_Reload:
            return true;
        case GDK_KEY_r:
            return (state & GDK_CONTROL_MASK) != 0;
        default:
            return false;
    }
}

bool keeps_context_action(WebKitContextMenuAction action, bool in_text_field) {
    if (!in_text_field) return false;
    return action == WEBKIT_CONTEXT_MENU_ACTION_CUT || action == WEBKIT_CONTEXT_MENU_ACTION_COPY ||
           action == WEBKIT_CONTEXT_MENU_ACTION_PASTE;
}

}  // namespace dw
