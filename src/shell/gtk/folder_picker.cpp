/*
 * Shows the platform's native folder chooser and reports one chosen folder, or nothing, through a
 * callback. The callback lives on the heap from pick_folder until the response handler runs it
 * once and frees it together with the dialog.
 */
#include "shell/gtk/folder_picker.hpp"

#include <filesystem>

#include "fs/path_text.hpp"

namespace dw {
namespace {

using Done = std::function<void(std::optional<std::string>)>;

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* done = static_cast<Done*>(data);
    std::optional<std::string> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        // Local-only selection means a chosen folder has a filename; a null one still ends as no
        // choice.
        gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
        if (file) chosen = fs::path_to_text(std::filesystem::path(file));
        g_free(file);
    }
    (*done)(std::move(chosen));
    delete done;
    // The dialog's creating reference is dropped only here, so it stays alive while shown and goes
    // after its single response.
    g_object_unref(dialog);
}

}  // namespace

void pick_folder(GtkWindow* parent, std::function<void(std::optional<std::string>)> done) {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        "Choose a folder", parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Select", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, FALSE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), new Done(std::move(done)));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace dw
