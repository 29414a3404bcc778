// The native dialog that chooses one folder.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

namespace dw {

// Opens the dialog over `parent` (may be null) and returns at once; `done` gets the chosen
// folder's path as UTF-8 text, or nothing when the dialog is closed without a choice.
void pick_folder(GtkWindow* parent, std::function<void(std::optional<std::string>)> done);

}  // namespace dw
