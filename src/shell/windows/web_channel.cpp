/*
 * Carries messages between the page and the back end. receive parses each posted message and
 * routes a call either to the shell's own handler (names starting with "shell:") or to the command
 * bridge. Each outgoing reply, event or drop notice is wrapped in a job and handed to post, so it
 * is sent on the UI thread. Queued jobs hold the shared Link, not the channel, so a job that runs
 * after disconnect finds open false and sends nothing.
 */
#include "shell/windows/web_channel.hpp"

#include <type_traits>
#include <variant>

namespace dw::winshell {
namespace {

constexpr std::string_view kShellPrefix = "shell:";

}  // namespace

WebChannel::WebChannel(CommandBridge& bridge, EventHub& events, ShellCall shell, Post post, Send send)
    : bridge_(bridge), events_(events), shell_(std::move(shell)), post_(std::move(post)) {
    link_->send = std::move(send);
}

WebChannel::~WebChannel() { disconnect(); }

void WebChannel::connect() {
    link_->open = true;
    if (sink_) return;
    // The sink is attached only once; a second connect just reopens the link, so events are not
    // delivered twice.
    sink_ = events_.attach([post = post_, link = link_](std::string_view name, const Json& payload) {
        deliver(post, link, event_message(name, payload));
    });
}

void WebChannel::disconnect() {
    if (sink_) events_.detach(sink_);
    sink_ = 0;
    link_->open = false;
}

void WebChannel::deliver(const Post& post, const std::shared_ptr<Link>& link, std::string message) {
    post([link, message = std::move(message)] {
        if (link->open && link->send) link->send(message);
    });
}

void WebChannel::receive(std::string_view message, const std::vector<std::string>& dropped) {
    if (!link_->open) return;
    WebMessage read = read_web_message(message);

    if (std::holds_alternative<WebDrop>(read)) {
        if (!dropped.empty()) deliver(post_, link_, drop_message(dropped));
        return;
    }
    const Json* id = nullptr;
    if (auto* call = std::get_if<WebCall>(&read)) id = &call->id;
    if (auto* refused = std::get_if<RefusedCall>(&read)) id = &refused->id;
    // Messages without a usable id are dropped here. An id is registered in calls before any work
    // starts and removed by the posted reply job on the UI thread.
    if (!id || !link_->calls.begin(*id)) return;

    ReplyFn reply = [post = post_, link = link_, id = *id](CommandOutcome outcome) {
        post([link, id, outcome = std::move(outcome)] {
            link->calls.end(id);
            if (link->open && link->send) link->send(reply_message(id, outcome));
        });
    };
    if (auto* refused = std::get_if<RefusedCall>(&read)) {
        reply(fail(std::move(refused->reason)));
        return;
    }
    WebCall& call = std::get<WebCall>(read);
    // rfind at position 0 is a prefix test: "shell:open" matches, while "open:shell:" does not.
    if (call.command.rfind(kShellPrefix, 0) == 0) {
        if (shell_)
            shell_(call.command, call.args, std::move(reply));
        else
            reply(fail(command_not_found(call.command)));
    } else {
        bridge_.call(call.command, std::move(call.args), std::move(reply));
    }
}

}  // namespace dw::winshell
