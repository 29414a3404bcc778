// The program's one window: the page in a web view, titled, sized and placed as below.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "shell/gtk/drop_catcher.hpp"
#include "shell/gtk/rendering_choice.hpp"

namespace dw {

struct MainWindowLook {
    const char* label = "main";
    const char* title = "Dustwick";
    int width = 1100;  // logical pixels
    int height = 720;
    int min_width = 900;
    int min_height = 620;
};

class MainWindow {
public:
    struct Events {
        std::function<bool()> keep_on_close;  // asked at each close request; true hides the window instead
        std::function<void()> closing;        // the window is going away; the view still exists
        DropCatcher::Dropped dropped;         // local paths dropped onto the window
    };

    // Builds the window and its view (page not loaded yet) without showing it. The view runs in
    // `context` (page_context.hpp), which it keeps, and draws as `rendering` says.
    static Expected<std::unique_ptr<MainWindow>, std::string> create(Events events, WebKitWebContext* context,
                                                                     const Rendering& rendering = {},
                                                                     const MainWindowLook& look = {});
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    GtkWindow* window() const { return window_; }
    WebKitWebView* view() const { return view_; }

    // Starts the view's web process and asks it for the page, which is served once the event loop
    // runs; the window need not be shown yet.
    void load_page();
    // Shows the window centred and gives it the keyboard focus.
    void open();
    // Shows it, un-minimises it and focuses it, as far as the system allows.
    void bring_back();
    // Whether a close hid it (minimised is not hidden).
    bool hidden() const;

private:
    explicit MainWindow(Events events) : events_(std::move(events)) {}
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                    gpointer);
    static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer);
    static gboolean on_navigation(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer);

    Events events_;
    GtkWindow* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::unique_ptr<DropCatcher> drops_;
};

}  // namespace dw
