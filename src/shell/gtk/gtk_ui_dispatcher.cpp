#include "shell/gtk/gtk_ui_dispatcher.hpp"

#include <glib.h>

namespace dw {
namespace {

gboolean run_job(gpointer data) {
    try {
        (*static_cast<Job*>(data))();
    } catch (...) {
        // A failing job must not take the window's loop down with it.
    }
    return G_SOURCE_REMOVE;
}

void free_job(gpointer data) { delete static_cast<Job*>(data); }

}  // namespace

void GtkUiDispatcher::post(Job job) {
    // An idle source of default priority: sources of equal priority run in the order they were
    // attached, which keeps replies and events in the order they were sent.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, run_job, new Job(std::move(job)), free_job);
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

}  // namespace dw
