// What travels between the page and the window, as pure rules without the toolkit.
//
//   PageCall, read_page_call   one {id, cmd, args} message the page posts
//   reply_script               the script that hands a call's outcome to the page
//   event_script               the script that hands a back-end event to the page
//   drop_script                the script that hands dropped paths to the page
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/command_bridge.hpp"
#include "bridge/json.hpp"
#include "common/result.hpp"

namespace dw {

struct PageCall {
    Json id;  // the page's call id (a number or a text), echoed back unchanged
    std::string command;
    Json args;  // an empty object when the page sent none
};

// A message the page posted, as JSON text. Nothing when it carries no call id (there is
// nobody to answer); otherwise the call, or the call id with the reason it is unreadable.
struct ReadCall {
    Json id;
    Expected<PageCall, std::string> call;
};
std::optional<ReadCall> read_page_call(std::string_view message_json);

// The page's functions may be missing while it loads; the scripts then do nothing.
std::string reply_script(const Json& id, const CommandOutcome& outcome);
std::string event_script(std::string_view name, const Json& payload);
std::string drop_script(const std::vector<std::string>& paths);

}  // namespace dw
