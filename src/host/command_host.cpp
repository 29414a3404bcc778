#include "host/command_host.hpp"

#include <chrono>

namespace dw {
namespace {

constexpr std::chrono::milliseconds kUsageSendGraceAtExit{1000};

}  // namespace

std::string_view platform_os_name() {
#ifdef _WIN32
    return "windows";
#else
    return "linux";
#endif
}

CommandHost::CommandHost(UiDispatcher& ui, Services services, std::size_t pool_threads)
    : services_(services), pool_(pool_threads), bridge_(ui, pool_, blocking_) {}

CommandHost::~CommandHost() { shutdown(); }

void CommandHost::start(std::string client_id, UsageEventConfig usage_config) {
    auto state = std::make_unique<AppState>();
    state->http = std::make_shared<const HttpClient>();
    client_id_ = std::move(client_id);
    UsageEventSender sender(state->http, client_id_, pool_, std::move(usage_config), *services_.environment,
                            usage_gate_);
    send_usage_event(sender, "app_started", Json{{"os", std::string(platform_os_name())}});
    state->usage_events.set(std::move(sender));

    state_ = std::move(state);
    context_ = std::make_unique<CommandContext>(
        CommandContext{*state_, events_, services_, pool_, &state_->operations, nullptr});
    bridge_.set_context(context_.get());
}

void CommandHost::request_stop() {
    if (state_) state_->operations.close();
}

void CommandHost::shutdown() {
    if (shut_down_) return;
    shut_down_ = true;
    request_stop();
    // Usage events are fire-and-forget: at exit they may not hold the program up for their
    // whole time-out (five seconds each on a dead network).
    usage_gate_->close(kUsageSendGraceAtExit);
    // The pool first: a handler under way may still hand its work to the runner, which must
    // then be there to run it (stopped) and answer; queued calls are refused as they come up.
    pool_.stop();
    blocking_.join_all();
}

}  // namespace dw
