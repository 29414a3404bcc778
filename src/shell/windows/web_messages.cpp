/*
 * Parses what the page posts into one of four outcomes and builds the JSON text sent back.
 * read_web_message checks size and nesting before parsing, then looks for a drop notice, then
 * requires a usable id. Only after that can a message be answered, so a bad command or argument
 * type becomes a RefusedCall under that id. CallsInFlight keys ids by their JSON text.
 */
#include "shell/windows/web_messages.hpp"

#include "shell/web/request_guard.hpp"

namespace dw::winshell {
namespace {

// The page's arguments nest a few levels; a message of brackets must not reach the parser,
// which would build every level of it.
constexpr std::size_t kMaxDepth = 64;
// The page's ids are a load prefix and a counter; the window keeps each one until it answers.
constexpr std::size_t kMaxIdBytes = 128;

// Indent -1 gives compact text, and the replace handler substitutes bad UTF-8 instead of throwing.
std::string as_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

bool usable_id(const Json& id) {
    // Any number is accepted. A string must hold 1 to 128 bytes; an empty or longer one makes the
    // message Unanswerable.
    if (id.is_number()) return true;
    return id.is_string() && !id.get_ref<const std::string&>().empty() &&
           id.get_ref<const std::string&>().size() <= kMaxIdBytes;
}

}  // namespace

WebMessage read_web_message(std::string_view json) {
    // The size and depth checks run on the raw text, so an oversized or deeply nested message is
    // refused before the parser allocates anything for it.
    if (json.size() > kMaxWebMessageBytes || !json_nesting_within(json, kMaxDepth)) return Unanswerable{};
    Json message = Json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (message.is_discarded() || !message.is_object()) return Unanswerable{};

    auto drop = message.find("drop");
    // A message with drop true and an id is read as a call, not a drop. A drop that is false or
    // not a boolean falls through to the id check.
    if (drop != message.end() && drop->is_boolean() && drop->get<bool>() && !message.contains("id")) return WebDrop{};

    auto id = message.find("id");
    if (id == message.end() || !usable_id(*id)) return Unanswerable{};
    auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty())
        return RefusedCall{*id, "The Dustwick window received a call without a command name."};
    auto args = message.find("args");
    // A missing or null args becomes an empty object, so {"id":1,"cmd":"x"} is a WebCall with args
    // {}.
    if (args == message.end() || args->is_null()) return WebCall{*id, cmd->get<std::string>(), Json::object()};
    if (!args->is_object())
        return RefusedCall{*id, "The Dustwick window received a call of " + cmd->get<std::string>() +
                                    " whose arguments are not an object."};
    return WebCall{*id, cmd->get<std::string>(), std::move(*args)};
}

// insert reports false when the same text is already present, so a repeated id is refused until
// end removes it.
bool CallsInFlight::begin(const Json& id) { return ids_.insert(as_text(id)).second; }

void CallsInFlight::end(const Json& id) { ids_.erase(as_text(id)); }

std::string reply_message(const Json& id, const CommandOutcome& outcome) {
    Json message{{"reply", id}};
    if (outcome)
        message["ok"] = outcome.value();
    else
        message["error"] = outcome.error();
    return as_text(message);
}

std::string event_message(std::string_view name, const Json& payload) {
    return as_text(Json{{"event", std::string(name)}, {"payload", payload}});
}

std::string drop_message(const std::vector<std::string>& paths) { return as_text(Json{{"drop", paths}}); }

}  // namespace dw::winshell
