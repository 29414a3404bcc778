// dw_bench_bare_view: the least a window showing a web page can do with the same toolkit and
// engine as the desktop program: a window, a view and a one-line page, started as the desktop
// program starts its own (software drawing where the machine has no render node, the view's
// processes started first). The window benchmark times it beside the program, so the program's
// start is read against what the engine itself costs on that machine.
//
// Prints one JSON line per moment, as the desktop probe does: {"kind": "started"|"document"|
// "rendered", "t": seconds on the monotonic clock}. "rendered" follows the same rule as the
// probe's: the page's root has content, then two animation frames.
#include <webkit2/webkit2.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "shell/gtk/rendering_choice.hpp"

namespace {

constexpr const char* kPage = "<!doctype html><html><body><div id=\"root\"><p>Dustwick</p></div></body></html>";

constexpr const char* kProbeScript = R"js(
(() => {
  const report = (kind) => window.webkit.messageHandlers.bareView.postMessage(kind);
  report('document');
  const waitForPage = () => {
    const root = document.getElementById('root');
    if (root && root.childElementCount > 0)
      requestAnimationFrame(() => requestAnimationFrame(() => report('rendered')));
    else
      requestAnimationFrame(waitForPage);
  };
  waitForPage();
})();
)js";

double monotonic_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void report(const std::string& kind) {
    std::printf("{\"kind\": \"%s\", \"t\": %.6f}\n", kind.c_str(), monotonic_now());
    std::fflush(stdout);
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    gchar* kind = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    report(kind);
    g_free(kind);
}

}  // namespace

int main(int argc, char** argv) {
    report("started");
    const dw::Rendering rendering = dw::choose_rendering(dw::has_render_node("/dev/dri"));
    for (const auto& [name, value] : rendering.environment) g_setenv(name, value, FALSE);
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_web_context_prefetch_dns(context, "localhost");
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "could not open the display\n");
        return 1;
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content, "bareView");
    g_signal_connect(content, "script-message-received::bareView", G_CALLBACK(on_message), nullptr);
    WebKitUserScript* script = webkit_user_script_new(kProbeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 720);
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    if (!rendering.view_accelerated)
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    webkit_web_view_load_html(view, kPage, "about:blank");
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
