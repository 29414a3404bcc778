// The window shell's own services that the page calls as commands named "shell:…":
//   "shell:pick_folder"            the native single-folder dialog; the path, or null
//   "shell:restart"                replies null, then the program restarts
//   "shell:check_update",
//   "shell:download_and_install"   the updater (update/update_shell.hpp), or a plain failure
//                                  where the program has none
// Any other "shell:" name fails like an unknown command.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "bridge/command_bridge.hpp"
#include "bridge/json.hpp"

namespace dw {

class UpdateShell;

class ShellCommands {
public:
    struct Actions {
        std::function<GtkWindow*()> dialog_parent;  // the window dialogs belong to, or null
        std::function<void()> restart;              // ends the loop so the program starts again
        UpdateShell* updates = nullptr;             // the updater, when the program has one
    };

    explicit ShellCommands(Actions actions) : actions_(std::move(actions)) {}

    // On the UI thread. `reply` is called exactly once, later for a dialog.
    void call(const std::string& name, const Json& args, ReplyFn reply);

private:
    Actions actions_;
};

inline constexpr const char* kUpdatesUnavailable = "Updates are not available in this version of Dustwick.";

}  // namespace dw
