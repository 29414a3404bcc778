// What the web view keeps of a browser's own behaviour, as pure rules. The page is the
// program, not a site: reloading it would drop its reports and scan state while the back end's
// work runs on, and the browser's own menu entries (Back, Forward, Stop, Reload) mean nothing.
//
//   is_reload_key          the keys a browser reloads on (F5, Ctrl+R, the Reload key, with
//                          any modifier)
//   keeps_context_action   the entries the view's context menu keeps: Cut, Copy and Paste in
//                          a text field, nothing elsewhere
#pragma once

#include <gdk/gdk.h>
#include <webkit2/webkit2.h>

namespace dw {

bool is_reload_key(guint keyval, GdkModifierType state);

bool keeps_context_action(WebKitContextMenuAction action, bool in_text_field);

}  // namespace dw
