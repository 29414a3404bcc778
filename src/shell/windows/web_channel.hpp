// The page's channel inside the WebView2 window, apart from WebView2 itself so that it runs (and
// is tested) on every system. Messages the page posts arrive as JSON text; calls go to the
// command bridge, or to the shell's own commands when named "shell:…"; replies, back-end events
// and dropped paths go back as JSON text (web_messages.hpp), always sent from the UI thread,
// whichever thread produced them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/command_bridge.hpp"
#include "bridge/event_hub.hpp"
#include "shell/windows/web_messages.hpp"

namespace dw::winshell {

class WebChannel {
public:
    // Runs a job on the UI thread, from any thread; a job that can no longer run is destroyed.
    using Post = std::function<void(std::function<void()>)>;
    // Hands one message to the page; called on the UI thread only.
    using Send = std::function<void(const std::string& message)>;
    // The shell's own commands; `reply` is called exactly once, from any thread.
    using ShellCall = std::function<void(const std::string& command, const Json& args, ReplyFn reply)>;

    WebChannel(CommandBridge& bridge, EventHub& events, ShellCall shell, Post post, Send send);
    ~WebChannel();
    WebChannel(const WebChannel&) = delete;
    WebChannel& operator=(const WebChannel&) = delete;

    // Back-end events reach the page from now on.
    void connect();
    // Nothing reaches the page any more: later replies and events are dropped. On the UI thread.
    void disconnect();

    // One message the page posted, on the UI thread; `dropped` holds the paths of the files that
    // came beside it (dropped_files.hpp), used only by a drop notice.
    void receive(std::string_view message, const std::vector<std::string>& dropped = {});

private:
    // What the queued deliveries reach, never the channel: read and written on the UI thread only.
    struct Link {
        bool open = false;
        Send send;
        CallsInFlight calls;
    };
    static void deliver(const Post& post, const std::shared_ptr<Link>& link, std::string message);

    CommandBridge& bridge_;
    EventHub& events_;
    ShellCall shell_;
    Post post_;
    std::shared_ptr<Link> link_ = std::make_shared<Link>();
    EventHub::SinkId sink_ = 0;
};

}  // namespace dw::winshell
