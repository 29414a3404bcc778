/*
 * Reads the page's posted JSON into a call, and builds the scripts that answer it as a guarded
 * call of a window.__dustwick function whose arguments are JSON text.
 */
#include "shell/gtk/page_messages.hpp"

namespace dw {
namespace {

// Text that cannot be UTF-8 must not stop a reply or an event from reaching the page.
std::string as_script_value(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// call_page("reply", "3,{\"ok\":null}") gives
// window.__dustwick&&window.__dustwick.reply(3,{"ok":null}); and the && skips the call while the
// object is absent.
std::string call_page(std::string_view function, const std::string& arguments) {
    std::string script = "window.__dustwick&&window.__dustwick.";
    script += function;
    script += '(';
    script += arguments;
    script += ");";
    return script;
}

}  // namespace

std::optional<ReadCall> read_page_call(std::string_view message_json) {
    Json message = Json::parse(message_json, nullptr, false);
    // With exceptions off, text that is not JSON yields a discarded value instead of throwing.
    if (message.is_discarded() || !message.is_object()) return std::nullopt;
    auto id = message.find("id");
    if (id == message.end() || !(id->is_number() || id->is_string())) return std::nullopt;

    // The call starts out failed, so a message with an id but no string cmd still gets an error
    // reply.
    ReadCall read{*id, fail(std::string("The Dustwick window received a call without a command name."))};
    auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string()) return read;
    auto args = message.find("args");
    // Only missing or null args become {}; any other value, such as an array, passes on unchanged.
    Json arguments = (args == message.end() || args->is_null()) ? Json::object() : *args;
    read.call = PageCall{*id, cmd->get<std::string>(), std::move(arguments)};
    return read;
}

std::string reply_script(const Json& id, const CommandOutcome& outcome) {
    // Success is wrapped as {"ok": value} and failure as {"error": text}, both passed after the
    // id.
    Json wrapped = outcome ? Json{{"ok", outcome.value()}} : Json{{"error", outcome.error()}};
    return call_page("reply", as_script_value(id) + "," + as_script_value(wrapped));
}

std::string event_script(std::string_view name, const Json& payload) {
    return call_page("event", as_script_value(Json(std::string(name))) + "," + as_script_value(payload));
}

std::string drop_script(const std::vector<std::string>& paths) {
    return call_page("drop", as_script_value(Json(paths)));
}

}  // namespace dw
