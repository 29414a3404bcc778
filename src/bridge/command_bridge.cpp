#include "bridge/command_bridge.hpp"

#include <exception>

namespace dw {
namespace {

std::string failure_text(const std::string& command, const char* what) {
    return "command " + command + " failed: " + (what && *what ? what : "unexpected error");
}

// Runs work that may throw and turns any exception into the command's error text.
template <typename F>
CommandOutcome guarded(const std::string& command, F&& f) {
    try {
        return f();
    } catch (const std::exception& e) {
        return fail(failure_text(command, e.what()));
    } catch (...) {
        return fail(failure_text(command, nullptr));
    }
}

}  // namespace

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

std::string missing_required_key(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view message) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(message);
}

std::optional<RunsOn> CommandBridge::where(std::string_view name) const {
    auto it = table_.find(name);
    if (it == table_.end()) return std::nullopt;
    return it->second.where;
}

void CommandBridge::call(std::string_view name, Json args, ReplyFn reply) {
    auto it = table_.find(name);
    if (it == table_.end()) {
        reply(fail(command_not_found(name)));
        return;
    }
    const std::string& command = it->first;
    const Entry& entry = it->second;
    auto job = [this, &command, &entry, args = std::move(args), reply = std::move(reply)]() mutable {
        run_entry(command, entry, args, reply);
    };
    if (entry.where == RunsOn::UiThread)
        ui_.post(std::move(job));
    else
        pool_.post(std::move(job));
}

void CommandBridge::run_entry(const std::string& command, const Entry& entry, const Json& args, ReplyFn& reply) {
    if (!ctx_) {
        reply(fail(failure_text(command, "the back end is not ready yet")));
        return;
    }
    std::function<CommandOutcome()> work;
    CommandOutcome outcome = guarded(command, [&]() -> CommandOutcome {
        CommandReply r = entry.run(*ctx_, args);
        if (r.is_blocking()) {
            work = std::move(r.work());
            return Json();
        }
        return std::move(r.outcome());
    });
    if (!work) {
        reply(std::move(outcome));
        return;
    }
    blocking_.spawn([command, work = std::move(work), reply = std::move(reply)]() mutable {
        reply(guarded(command, work));
    });
}

}  // namespace dw
