// The command bridge between the page and the back end.
//
//   RunsOn, CommandOutcome, CommandReply   what a command is and what its handler gives back
//   CommandContext                         what every handler may use (AppState, events, services,
//                                          the call's own stop)
//   Arg<T>, OptionalArg<T>                 a handler's declared arguments, by JSON key
//   CommandBridge::register_command        one entry of the fixed command table
//   ReplyOnce                              one call's reply, sent exactly once whatever happens
//   CommandBridge::call                    dispatch of one call, from any transport
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "bridge/arg_decoder.hpp"
#include "bridge/event_hub.hpp"
#include "bridge/json.hpp"
#include "bridge/stop_registry.hpp"
#include "bridge/task_pool.hpp"
#include "common/result.hpp"

namespace dw {

struct AppState;
struct Services;

enum class RunsOn { UiThread, Worker };

// A command's final answer: a JSON value, or one human-readable error text.
using CommandOutcome = Expected<Json, std::string>;

// What a handler returns: its outcome at once, or heavy work that the bridge finishes on a
// thread of its own (so a long scan never holds a pool thread while it waits).
class CommandReply {
public:
    CommandReply(CommandOutcome outcome) : outcome_(std::move(outcome)) {}
    CommandReply(Json value) : outcome_(std::move(value)) {}
    template <typename G>
    CommandReply(Unexpected<G> error) : outcome_(std::move(error)) {}

    static CommandReply blocking(std::function<CommandOutcome()> work) {
        CommandReply r{Json()};
        r.work_ = std::move(work);
        return r;
    }

    bool is_blocking() const { return static_cast<bool>(work_); }
    CommandOutcome& outcome() { return outcome_; }
    std::function<CommandOutcome()>& work() { return work_; }

private:
    CommandOutcome outcome_;
    std::function<CommandOutcome()> work_;
};

struct CommandContext {
    AppState& state;
    EventHub& events;
    Services& services;
    TaskPool& pool;
    // Where each accepted call registers its stop; shutdown closes it.
    StopRegistry* stops = nullptr;
    // This call's own stop, set by a stop request made after the call was accepted.
    std::shared_ptr<const OperationStop> stop;

    void emit_event(std::string_view name, const Json& payload) const { events.emit_event(name, payload); }
    // What long work polls at its checkpoints; a call without a stop of its own is never stopped.
    const OperationStop& stop_flag() const {
        static const OperationStop never{false};
        return stop ? *stop : never;
    }
};


template <typename T>
struct Arg {
    using value_type = T;
    std::string_view key;
};

// An argument whose absence (or null) means "use the default".
template <typename T>
struct OptionalArg {
    using value_type = std::optional<T>;
    std::string_view key;
};

std::string command_not_found(std::string_view name);
std::string missing_required_key(std::string_view command, std::string_view key);
std::string invalid_args(std::string_view key, std::string_view command, std::string_view message);

namespace detail {

inline const Json* member(const Json& args, std::string_view key) {
    if (!args.is_object()) return nullptr;
    auto it = args.find(key);
    return it == args.end() ? nullptr : &*it;
}

// Decodes a present value into `out`, or writes the invalid-arguments text into `error`.
template <typename T, typename Out>
bool decode_present(const Json& v, std::string_view key, Out& out, std::string_view command, std::string& error) {
    auto decoded = Decoder<T>::decode(v);
    if (!decoded) {
        error = invalid_args(key, command, decoded.error());
        return false;
    }
    out.emplace(std::move(decoded).value());
    return true;
}

template <typename T>
bool decode_param(const Arg<T>& p, std::optional<T>& out, const Json& args, std::string_view command,
                  std::string& error) {
    const Json* v = member(args, p.key);
    if (!v) {
        error = missing_required_key(command, p.key);
        return false;
    }
    return decode_present<T>(*v, p.key, out, command, error);
}

template <typename T>
bool decode_param(const OptionalArg<T>& p, std::optional<std::optional<T>>& out, const Json& args,
                  std::string_view command, std::string& error) {
    const Json* v = member(args, p.key);
    if (!v || v->is_null()) {
        out.emplace(std::nullopt);
        return true;
    }
    return decode_present<T>(*v, p.key, out, command, error);
}

template <typename Handler, typename... Params, std::size_t... I>
CommandReply decode_and_call(std::string_view command, const std::tuple<Params...>& params, const Json& args,
                             Handler& handler, CommandContext& ctx, std::index_sequence<I...>) {
    [[maybe_unused]] const Json& unused_args = args;  // commands without arguments read nothing
    (void)command;
    std::tuple<std::optional<typename Params::value_type>...> values;
    std::string error;
    // Arguments are decoded in the handler's order; the first failure is the reply.
    bool ok = (decode_param(std::get<I>(params), std::get<I>(values), args, command, error) && ...);
    if (!ok) return fail(std::move(error));
    return handler(ctx, std::move(*std::get<I>(values))...);
}

}  // namespace detail

using ReplyFn = std::function<void(CommandOutcome)>;

// A call's reply, sent at most once from any thread. Work that is dropped before it could answer
// (a queue that closed, a job never run) still answers: the last owner sends the closing text.
class ReplyOnce {
public:
    explicit ReplyOnce(ReplyFn reply) : reply_(std::move(reply)) {}
    ~ReplyOnce();
    ReplyOnce(const ReplyOnce&) = delete;
    ReplyOnce& operator=(const ReplyOnce&) = delete;

    // The first outcome is the reply; later ones are ignored.
    void send(CommandOutcome outcome);

private:
    std::atomic<bool> sent_{false};
    ReplyFn reply_;
};

class CommandBridge {
public:
    CommandBridge(UiDispatcher& ui, TaskPool& pool, BlockingRunner& blocking)
        : ui_(ui), pool_(pool), blocking_(blocking) {}

    // Handlers are called as handler(CommandContext&, decoded arguments...) -> CommandReply.
    template <typename... Params, typename Handler>
    void register_command(std::string name, RunsOn where, std::tuple<Params...> params, Handler handler) {
        std::string command = name;
        table_[std::move(name)] = Entry{
            where, [command, params = std::move(params), handler = std::move(handler)](
                       CommandContext& ctx, const Json& args) mutable -> CommandReply {
                return detail::decode_and_call(command, params, args, handler, ctx,
                                               std::index_sequence_for<Params...>{});
            }};
    }

    // The context handlers receive; set once start-up has built AppState.
    void set_context(CommandContext* ctx) { ctx_.store(ctx); }

    // Dispatches one call. `reply` is called exactly once, on whichever thread finishes the work,
    // also when the work cannot start (shutdown under way, no thread to be had).
    void call(std::string_view name, Json args, ReplyFn reply);

    bool has_command(std::string_view name) const { return table_.find(name) != table_.end(); }
    std::optional<RunsOn> where(std::string_view name) const;

private:
    struct Entry {
        RunsOn where;
        std::function<CommandReply(CommandContext&, const Json&)> run;
    };
    void run_entry(const std::string& name, const Entry& entry, const Json& args,
                   std::shared_ptr<const OperationStop> stop, const std::shared_ptr<ReplyOnce>& reply);

    UiDispatcher& ui_;
    TaskPool& pool_;
    BlockingRunner& blocking_;
    // Set on the UI thread during start-up while transports may already be calling.
    std::atomic<CommandContext*> ctx_{nullptr};
    std::map<std::string, Entry, std::less<>> table_;
};

}  // namespace dw
