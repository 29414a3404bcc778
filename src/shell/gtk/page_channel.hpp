// The page's channel to the back end inside the window. Calls arrive through the view's
// "dustwick" script message handler and go to the command bridge, or to the shell's own
// commands when named "shell:…"; replies, events and drops go back as script run in the page,
// always on the UI thread, whichever thread produced them.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge/command_bridge.hpp"
#include "bridge/event_hub.hpp"
#include "bridge/task_pool.hpp"
#include "shell/gtk/shell_commands.hpp"

namespace dw {

class PageChannel {
public:
    PageChannel(CommandBridge& bridge, EventHub& events, UiDispatcher& ui, ShellCommands& shell);
    ~PageChannel();
    PageChannel(const PageChannel&) = delete;
    PageChannel& operator=(const PageChannel&) = delete;

    // Installs the message handler in the view's content manager. Back-end events reach the
    // page from now on.
    void connect(WebKitWebView* view);
    // Stops every delivery to the view; later replies and events are dropped. Call on the UI
    // thread before the view is destroyed. The dispatcher must outlive the back end's threads.
    void disconnect();

    void deliver_drop(const std::vector<std::string>& paths);

    // Sees each message the page posts, before it is served.
    void set_message_observer(std::function<void(const Json&)> observer) { observer_ = std::move(observer); }

private:
    // The view as the queued deliveries see it: cleared on disconnect, read only on the UI thread.
    struct ViewLink {
        WebKitWebView* view = nullptr;
    };

    static void on_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer self);
    void serve(const std::string& message_json);
    static void run_in_page(UiDispatcher& ui, const std::shared_ptr<ViewLink>& link, std::string script);

    CommandBridge& bridge_;
    EventHub& events_;
    UiDispatcher& ui_;
    ShellCommands& shell_;
    std::shared_ptr<ViewLink> link_ = std::make_shared<ViewLink>();
    WebKitUserContentManager* manager_ = nullptr;
    gulong handler_id_ = 0;
    EventHub::SinkId sink_ = 0;
    std::function<void(const Json&)> observer_;
};

}  // namespace dw
