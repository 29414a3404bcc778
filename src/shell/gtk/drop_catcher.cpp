/*
 * Listens to the same two drag signals the view handles, keeps the URI list from the data signal
 * and hands it over once the drop signal has also come, in either order. track ties the kept URIs
 * and the pending flag to one drag context, resetting both when a new drag appears. hand_over
 * converts the URIs to paths and clears that state before calling back.
 */
#include "shell/gtk/drop_catcher.hpp"

#include "shell/gtk/dropped_uris.hpp"

namespace dw {

DropCatcher::DropCatcher(GtkWidget* target, Dropped dropped) : target_(target), dropped_(std::move(dropped)) {
    // Held so the widget is still valid when the destructor disconnects the handlers.
    g_object_ref(target_);
    // Connected before the view's own handlers, which still run: neither handler stops the signal.
    data_handler_ = g_signal_connect(target_, "drag-data-received", G_CALLBACK(on_data), this);
    drop_handler_ = g_signal_connect(target_, "drag-drop", G_CALLBACK(on_drop), this);
}

DropCatcher::~DropCatcher() {
    g_signal_handler_disconnect(target_, data_handler_);
    g_signal_handler_disconnect(target_, drop_handler_);
    track(nullptr);
    g_object_unref(target_);
}

void DropCatcher::track(GdkDragContext* context) {
    // The same drag again keeps what was gathered; only a different context starts afresh.
    if (context == context_) return;
    if (context) g_object_ref(context);
    if (context_) g_object_unref(context_);
    context_ = context;
    uris_.clear();
    drop_pending_ = false;
}

void DropCatcher::on_data(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint,
                          gpointer self) {
    auto* catcher = static_cast<DropCatcher*>(self);
    // The view asks for several kinds of data; only the URI list names files.
    gchar** uris = data ? gtk_selection_data_get_uris(data) : nullptr;
    if (!uris) return;
    catcher->track(context);
    catcher->uris_.clear();
    for (gchar** uri = uris; *uri; ++uri) catcher->uris_.emplace_back(*uri);
    g_strfreev(uris);
    if (catcher->drop_pending_) catcher->hand_over();
}

gboolean DropCatcher::on_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint, gpointer self) {
    auto* catcher = static_cast<DropCatcher*>(self);
    catcher->track(context);
    catcher->drop_pending_ = true;
    if (!catcher->uris_.empty()) catcher->hand_over();
    return FALSE;
}

void DropCatcher::hand_over() {
    std::vector<std::string> paths = local_paths_from_uris(uris_);
    // Cleared before the callback, so a repeated data signal for the same drag, which resets the
    // pending flag through track, cannot hand the paths over twice.
    track(nullptr);
    if (!paths.empty() && dropped_) dropped_(std::move(paths));
}

}  // namespace dw
