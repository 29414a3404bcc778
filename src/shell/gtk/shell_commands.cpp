/*
 * Routes the shell's commands by exact name to the folder dialog, the restart action or the
 * updater, answering any other name with the unknown-command failure.
 */
#include "shell/gtk/shell_commands.hpp"

#include "shell/gtk/folder_picker.hpp"
#include "update/update_shell.hpp"

namespace dw {

void ShellCommands::call(const std::string& name, const Json& args, ReplyFn reply) {
    if (name == "shell:pick_folder") {
        GtkWindow* parent = actions_.dialog_parent ? actions_.dialog_parent() : nullptr;
        pick_folder(parent, [reply = std::move(reply)](std::optional<std::string> chosen) {
            reply(chosen ? Json(*chosen) : Json());
        });
    } else if (name == "shell:restart") {
        // The reply goes out first, so it is queued before restart ends the loop.
        reply(Json());
        if (actions_.restart) actions_.restart();
    } else if (UpdateShell::handles(name)) {
        // Without an updater, update commands fail with kUpdatesUnavailable instead of being
        // unknown.
        if (actions_.updates)
            actions_.updates->call(name, args, std::move(reply));
        else
            reply(fail(std::string(kUpdatesUnavailable)));
    } else {
        reply(fail(command_not_found(name)));
    }
}

}  // namespace dw
