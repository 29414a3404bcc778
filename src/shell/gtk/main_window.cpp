/*
 * Builds the main window around one web view. Navigation is limited to the program's page, the
 * context menu is pruned, reload keys are swallowed and drops go to a DropCatcher. create returns
 * the window unshown; the caller loads the page and opens it. A close asks keep_on_close whether
 * to hide instead. When the window is destroyed, on_destroy tells the owner through closing and
 * nulls the view and window pointers, which later methods check.
 */
#include "shell/gtk/main_window.hpp"

#include "shell/gtk/page_scheme.hpp"
#include "shell/gtk/view_rules.hpp"

namespace dw {
namespace {

// The page's own background, so the window is never white while the page loads.
constexpr GdkRGBA kPageBackground{0x0b / 255.0, 0x12 / 255.0, 0x20 / 255.0, 1.0};

WebKitWebView* create_view(WebKitWebContext* context, const Rendering& rendering) {
    // Built with the caller's context rather than a default one.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    if (!view) return nullptr;
    webkit_web_view_set_background_color(view, &kPageBackground);
    // The view then never uses hardware acceleration, matching the rendering chosen at start-up.
    if (!rendering.view_accelerated)
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return view;
}

}  // namespace

Expected<std::unique_ptr<MainWindow>, std::string> MainWindow::create(Events events, WebKitWebContext* context,
                                                                     const Rendering& rendering,
                                                                     const MainWindowLook& look) {
    // Owned from here, so a failure below frees it through the unique_ptr.
    std::unique_ptr<MainWindow> main(new MainWindow(std::move(events)));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!window) return fail(std::string("could not create the main window"));
    main->window_ = GTK_WINDOW(window);
    gtk_window_set_role(main->window_, look.label);
    gtk_window_set_title(main->window_, look.title);
    gtk_window_set_default_size(main->window_, look.width, look.height);
    GdkGeometry minimum{};
    minimum.min_width = look.min_width;
    minimum.min_height = look.min_height;
    gtk_window_set_geometry_hints(main->window_, nullptr, &minimum, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(main->window_, TRUE);
    gtk_window_set_position(main->window_, GTK_WIN_POS_CENTER);

    WebKitWebView* view = create_view(context, rendering);
    if (!view) {
        gtk_widget_destroy(window);
        return fail(std::string("could not create the web view"));
    }
    main->view_ = view;
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_navigation), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
    g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_press), nullptr);
    // Gets a copy of the drop callback; reset in on_destroy before the view it listens to goes.
    main->drops_ = std::make_unique<DropCatcher>(GTK_WIDGET(view), main->events_.dropped);

    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), main.get());
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), main.get());
    return main;
}

MainWindow::~MainWindow() {
    // Destroying runs on_destroy, which calls closing and clears the pointers; after an earlier
    // destroy window_ is null and nothing happens.
    if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

void MainWindow::load_page() {
    if (view_) webkit_web_view_load_uri(view_, kPageAddress);
}

void MainWindow::open() {
    if (!window_) return;
    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_window_present(window_);
}

void MainWindow::bring_back() {
    if (!window_) return;
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_deiconify(window_);
    gtk_window_present(window_);
}

bool MainWindow::hidden() const { return window_ && !gtk_widget_get_visible(GTK_WIDGET(window_)); }

gboolean MainWindow::on_delete(GtkWidget* widget, GdkEvent*, gpointer self) {
    auto* main = static_cast<MainWindow*>(self);
    // True hides the window and stops the event, so no destroy follows; false lets the default
    // handler destroy the window.
    if (main->events_.keep_on_close && main->events_.keep_on_close()) {
        gtk_widget_hide(widget);
        return TRUE;
    }
    return FALSE;
}

void MainWindow::on_destroy(GtkWidget*, gpointer self) {
    auto* main = static_cast<MainWindow*>(self);
    // Runs before the window's children go: whoever talks to the view lets go of it now.
    if (main->events_.closing) main->events_.closing();
    main->drops_.reset();
    main->view_ = nullptr;
    main->window_ = nullptr;
}

gboolean MainWindow::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                     gpointer) {
    const bool in_text_field = webkit_hit_test_result_context_is_editable(hit);
    // A copy: removing an item changes the menu's own list.
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* it = items; it; it = it->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(it->data);
        if (!keeps_context_action(webkit_context_menu_item_get_stock_action(item), in_text_field))
            webkit_context_menu_remove(menu, item);
    }
    g_list_free(items);
    // Returning true suppresses the menu, which happens only when every item was removed.
    return webkit_context_menu_get_n_items(menu) == 0;  // true: no menu at all
}

gboolean MainWindow::on_key_press(GtkWidget*, GdkEventKey* event, gpointer) {
    // True stops the key here, so reload keys never reach the view; every other key passes on.
    return is_reload_key(event->keyval, static_cast<GdkModifierType>(event->state));
}

gboolean MainWindow::on_navigation(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
    // The view holds the back end's channel, so it only ever shows the program's own page.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    // New windows are always refused and any navigation away from the page's address is ignored;
    // TRUE keeps the default handler from deciding again.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !is_page_uri(webkit_uri_request_get_uri(request))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

}  // namespace dw
