// The page in the program's own window, on the WebView2 runtime: the window "Dustwick" (1100 ×
// 720 at first, never below 900 × 620, centred, aware of each monitor's scale), the page served
// from the files stored inside the program (page_address.hpp), calls, replies, events and drops
// as web messages (web_channel.hpp), and a view kept to the page: no context menu, no reload,
// history or (outside a debugging build) developer keys, no script dialogs, no other site, no
// new window; a link elsewhere goes to the default browser.
//
// Closing the window only asks (the `close_requested` event): the program hides it, and the page
// keeps running hidden and keeps its events, or ends. Every call comes on the UI thread, which
// runs the message loop the view reports through.
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "WebView2.h"
#include "bridge/command_bridge.hpp"
#include "bridge/event_hub.hpp"
#include "platform/link_opener.hpp"
#include "shell/windows/app_icon.hpp"
#include "shell/windows/com_handlers.hpp"
#include "shell/windows/page_window.hpp"
#include "shell/windows/web_channel.hpp"
#include "shell/windows/webview_runtime.hpp"

namespace dw::winshell {

// Before the process's first window: the window's pixels then follow each monitor's scale.
void become_per_monitor_dpi_aware();

class WebViewWindow final : public PageWindow {
public:
    struct Wiring {
        CommandBridge* bridge = nullptr;
        EventHub* events = nullptr;
        WebChannel::ShellCall shell;
        WebChannel::Post post;  // runs a job on the UI thread
        LinkOpener* links = nullptr;
        std::function<void()> close_requested;
        // The view could not be made, or its browser ended: the window is of no more use and
        // the program shows the page another way. Called through `post`, never from inside the
        // window's own calls.
        std::function<void(const std::string& reason)> failed;
    };

    // Opens the window at once, with the page's background and the keyboard focus, and starts
    // making the view in it; the browser keeps its data in `data_folder`.
    static Expected<std::unique_ptr<WebViewWindow>, std::string> create(const WebViewRuntime& runtime,
                                                                        const std::filesystem::path& data_folder,
                                                                        Wiring wiring);
    ~WebViewWindow() override;
    WebViewWindow(const WebViewWindow&) = delete;
    WebViewWindow& operator=(const WebViewWindow&) = delete;

    // Shows the window again as it was (`url` is for windows that show the loopback page):
    // un-minimised and with the keyboard focus.
    Expected<void, std::string> show(const std::string& url) override;
    // The page goes on running hidden.
    void hide();
    void close() override;
    void* dialog_owner() const override { return window_; }

private:
    explicit WebViewWindow(Wiring wiring);
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

    void on_environment(Expected<ComRef<ICoreWebView2Environment>, std::string> environment);
    void on_controller(HRESULT result, ICoreWebView2Controller* controller);
    Expected<void, std::string> set_up_view();
    void report_failure(const std::string& reason);
    void fit_view();
    void focus_view();
    void send(const std::string& message);

    // A handler of one of the view's events that calls `member` while the window lives.
    template <typename Interface, typename Sender, typename Args>
    ComRef<Interface> view_handler(const IID& iid, HRESULT (WebViewWindow::*member)(Args*));
    HRESULT on_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args);
    HRESULT on_navigation(ICoreWebView2NavigationStartingEventArgs* args);
    HRESULT on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args);
    HRESULT on_message(ICoreWebView2WebMessageReceivedEventArgs* args);
    HRESULT on_process_failed(ICoreWebView2ProcessFailedEventArgs* args);
    HRESULT on_key(ICoreWebView2AcceleratorKeyPressedEventArgs* args);

    Wiring wiring_;
    // What the view's callbacks hold: cleared when the window goes, so a late one does nothing.
    std::shared_ptr<WebViewWindow*> self_;
    HWND window_ = nullptr;
    AppIcon big_icon_;
    AppIcon small_icon_;
    ComRef<ICoreWebView2Environment> environment_;
    ComRef<ICoreWebView2Controller> controller_;
    ComRef<ICoreWebView2> view_;
    std::unique_ptr<WebChannel> channel_;
    bool failed_ = false;
};

}  // namespace dw::winshell
