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

ReplyOnce::~ReplyOnce() {
    try {
        send(fail(std::string(kClosingText)));
    } catch (...) {
        // A transport that cannot deliver during teardown has nobody left to tell.
    }
}

void ReplyOnce::send(CommandOutcome outcome) {
    if (sent_.exchange(true)) return;
    reply_(std::move(outcome));
}

void CommandBridge::call(std::string_view name, Json args, ReplyFn reply) {
    auto it = table_.find(name);
    if (it == table_.end()) {
        reply(fail(command_not_found(name)));
        return;
    }
    // The stop is registered now, not when a thread gets to the call: a stop request that lands
    // while the call waits in a queue must still reach it.
    std::shared_ptr<OperationStop> stop;
    if (CommandContext* ctx = ctx_.load(); ctx && ctx->stops) {
        stop = ctx->stops->admit();
        if (!stop) {
            reply(fail(std::string(kClosingText)));
            return;
        }
    }
    const std::string& command = it->first;
    const Entry& entry = it->second;
    auto once = std::make_shared<ReplyOnce>(std::move(reply));
    auto job = [this, &command, &entry, args = std::move(args), stop = std::move(stop), once]() mutable {
        run_entry(command, entry, args, std::move(stop), once);
    };
    if (entry.where == RunsOn::UiThread)
        ui_.post(std::move(job));
    else if (!pool_.post(std::move(job)))
        once->send(fail(std::string(kClosingText)));
}

void CommandBridge::run_entry(const std::string& command, const Entry& entry, const Json& args,
                              std::shared_ptr<const OperationStop> stop, const std::shared_ptr<ReplyOnce>& reply) {
    CommandContext* base = ctx_.load();
    if (!base) {
        reply->send(fail(failure_text(command, "the back end is not ready yet")));
        return;
    }
    StopRegistry* stops = base->stops;
    if (stops && !stop) stop = stops->admit();  // accepted before start-up had finished
    // Queued before shutdown began, reached after: refused, not run in full at exit.
    if (stops && (stops->closing() || !stop)) {
        reply->send(fail(std::string(kClosingText)));
        return;
    }
    CommandContext ctx = *base;
    ctx.stop = std::move(stop);
    std::function<CommandOutcome()> work;
    CommandOutcome outcome = guarded(command, [&]() -> CommandOutcome {
        CommandReply r = entry.run(ctx, args);
        if (r.is_blocking()) {
            work = std::move(r.work());
            return Json();
        }
        return std::move(r.outcome());
    });
    if (!work) {
        reply->send(std::move(outcome));
        return;
    }
    auto started = blocking_.spawn([command, work = std::move(work), reply, stops]() mutable {
        if (stops && stops->closing()) return reply->send(fail(std::string(kClosingText)));
        reply->send(guarded(command, work));
    });
    if (!started) reply->send(fail(started.error()));
}

}  // namespace dw
