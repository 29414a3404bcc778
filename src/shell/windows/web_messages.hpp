// What travels between the page and the WebView2 window, as pure rules (tested on every system).
// The page posts JSON messages; the window answers with JSON messages of its own.
//
//   kMaxWebMessageBytes   the largest message the window reads (the loopback server's body limit)
//   read_web_message      one posted message: a call, a drop notice, a call refused with its
//                         reason, or nothing to answer
//   CallsInFlight         the call ids awaiting their reply: a reused one is not served
//   reply_message         {"reply": id, "ok": value} or {"reply": id, "error": text}
//   event_message         {"event": name, "payload": value}
//   drop_message          {"drop": [paths]}
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bridge/command_bridge.hpp"
#include "bridge/json.hpp"

namespace dw::winshell {

inline constexpr std::size_t kMaxWebMessageBytes = 16 * 1024 * 1024;

// {"id": number or text, "cmd": text, "args": object (absent or null: an empty one)}.
struct WebCall {
    Json id;
    std::string command;
    Json args;
};

// {"drop": true}: the page's dropped files came beside the message.
struct WebDrop {};

// A call that cannot be served; answered under its id with the reason.
struct RefusedCall {
    Json id;
    std::string reason;
};

// Not JSON, too large, too deeply nested, not an object, or without a usable call id: there is
// nobody to answer, so it is dropped.
struct Unanswerable {};

using WebMessage = std::variant<Unanswerable, WebCall, WebDrop, RefusedCall>;

WebMessage read_web_message(std::string_view json);

// Only on the UI thread. A reply settles the page's call by its id, so a second call under an id
// still awaiting its reply is not served at all: any answer to it would settle the first.
class CallsInFlight {
public:
    // False when a call under this id is still awaiting its reply.
    bool begin(const Json& id);
    void end(const Json& id);
    std::size_t size() const { return ids_.size(); }

private:
    std::set<std::string> ids_;  // each id as JSON text, so 7 and "7" stay apart
};

// Text that is not UTF-8 is replaced, so it never stops a reply, an event or a drop.
std::string reply_message(const Json& id, const CommandOutcome& outcome);
std::string event_message(std::string_view name, const Json& payload);
std::string drop_message(const std::vector<std::string>& paths);

}  // namespace dw::winshell
