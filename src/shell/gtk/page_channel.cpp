/*
 * Connects a web view's script message handler to the back end and carries answers back. Each
 * posted message is read, shown to the observer and routed by its command name to the shell's
 * commands or to the command bridge, and the reply returns as script. Back-end events, subscribed
 * in connect, take the same way back. Every delivery goes through run_in_page, which queues it on
 * the UI dispatcher and holds only the shared ViewLink, so clearing that link in disconnect
 * silences pending and later deliveries alike.
 */
#include "shell/gtk/page_channel.hpp"

#include "shell/gtk/page_messages.hpp"

namespace dw {
namespace {

constexpr const char* kHandlerName = "dustwick";
constexpr std::string_view kShellPrefix = "shell:";

}  // namespace

PageChannel::PageChannel(CommandBridge& bridge, EventHub& events, UiDispatcher& ui, ShellCommands& shell)
    : bridge_(bridge), events_(events), ui_(ui), shell_(shell) {}

PageChannel::~PageChannel() { disconnect(); }

void PageChannel::connect(WebKitWebView* view) {
    link_->view = view;
    manager_ = webkit_web_view_get_user_content_manager(view);
    // The channel holds its own reference to the manager, released in disconnect only after the
    // handler is disconnected and unregistered.
    g_object_ref(manager_);
    webkit_user_content_manager_register_script_message_handler(manager_, kHandlerName);
    std::string signal = std::string("script-message-received::") + kHandlerName;
    handler_id_ = g_signal_connect(manager_, signal.c_str(), G_CALLBACK(on_message), this);
    // The sink captures the dispatcher and the link, never this, so an event fired after the
    // channel is destroyed still finds only a cleared link.
    sink_ = events_.attach([&ui = ui_, link = link_](std::string_view name, const Json& payload) {
        run_in_page(ui, link, event_script(name, payload));
    });
}

void PageChannel::disconnect() {
    // A zero sink and a null manager mean nothing is attached, so disconnect without connect, or a
    // second time from the destructor, only clears the link again.
    if (sink_) events_.detach(sink_);
    sink_ = 0;
    link_->view = nullptr;
    if (manager_) {
        g_signal_handler_disconnect(manager_, handler_id_);
        webkit_user_content_manager_unregister_script_message_handler(manager_, kHandlerName);
        g_object_unref(manager_);
        manager_ = nullptr;
    }
}

void PageChannel::deliver_drop(const std::vector<std::string>& paths) { run_in_page(ui_, link_, drop_script(paths)); }

void PageChannel::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // A value that cannot be turned into JSON text is dropped without a reply, since no call id
    // can be read from it.
    gchar* json = value ? jsc_value_to_json(value, 0) : nullptr;
    if (!json) return;
    std::string message(json);
    g_free(json);
    static_cast<PageChannel*>(self)->serve(message);
}

void PageChannel::serve(const std::string& message_json) {
    auto read = read_page_call(message_json);
    if (!read) return;
    // Parsing again with exceptions off cannot throw; read_page_call has already accepted this
    // text.
    if (observer_) observer_(Json::parse(message_json, nullptr, false));

    Json id = read->id;
    // The reply copies the id and shares the link, so it may be called later from any thread.
    ReplyFn reply = [&ui = ui_, link = link_, id](CommandOutcome outcome) {
        run_in_page(ui, link, reply_script(id, outcome));
    };
    if (!read->call) {
        reply(fail(read->call.error()));
        return;
    }
    PageCall& call = read->call.value();
    // rfind with position 0 matches only at the start: "shell:restart" goes to the shell, while
    // "get_settings" goes to the bridge.
    if (call.command.rfind(kShellPrefix, 0) == 0)
        shell_.call(call.command, call.args, std::move(reply));
    else
        bridge_.call(call.command, std::move(call.args), std::move(reply));
}

void PageChannel::run_in_page(UiDispatcher& ui, const std::shared_ptr<ViewLink>& link, std::string script) {
    // Replies and events may come from any thread, even after the channel is gone: they hold
    // the link and the dispatcher, never the channel, and read the link only on the UI thread.
    ui.post([link, script = std::move(script)] {
        // Once disconnect has cleared the view, queued scripts are discarded here on the UI
        // thread.
        if (!link->view) return;
        webkit_web_view_evaluate_javascript(link->view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
    });
}

}  // namespace dw
