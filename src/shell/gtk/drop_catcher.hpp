// Files and folders dropped on a widget that is also a drop target of its own (the web view).
// The view asks for the dragged URIs while the pointer moves, before the drop: they are kept
// when they arrive and handed over when the drop happens (or when they arrive after it). The
// view still sees the whole drag, so the page's own drag feedback keeps working.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace dw {

class DropCatcher {
public:
    using Dropped = std::function<void(std::vector<std::string> paths)>;

    // `dropped` gets the local paths of each drop that carries at least one.
    DropCatcher(GtkWidget* target, Dropped dropped);
    ~DropCatcher();
    DropCatcher(const DropCatcher&) = delete;
    DropCatcher& operator=(const DropCatcher&) = delete;

private:
    static void on_data(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint,
                        gpointer self);
    static gboolean on_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint, gpointer self);
    void track(GdkDragContext* context);
    void hand_over();

    GtkWidget* target_;
    Dropped dropped_;
    gulong data_handler_ = 0;
    gulong drop_handler_ = 0;
    GdkDragContext* context_ = nullptr;  // the drag the kept URIs belong to (referenced)
    std::vector<std::string> uris_;
    bool drop_pending_ = false;
};

}  // namespace dw
