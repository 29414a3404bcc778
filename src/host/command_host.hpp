// What serves the commands, whichever commands the table holds: the threads, the command bridge,
// the event hub and, once started, the state the commands share. The program's start-up and its
// command table sit above it (src/app); tests run their folder's commands on it alone.
//
//   platform_os_name            "windows" or "linux": the "os" of "app_started"
//   CommandHost::start          this run's AppState (HTTP client, usage events opened with
//                               "app_started"); calls are served with it from then on
//   CommandHost::request_stop   shutdown begins: running work is asked to stop, calls are refused
//   CommandHost::shutdown       waits for every thread the host started
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/command_bridge.hpp"
#include "bridge/event_hub.hpp"
#include "bridge/task_pool.hpp"
#include "host/app_state.hpp"
#include "platform/services.hpp"
#include "telemetry/usage_event_sender.hpp"

namespace dw {

std::string_view platform_os_name();

class CommandHost {
public:
    CommandHost(UiDispatcher& ui, Services services, std::size_t pool_threads = 4);
    ~CommandHost();
    CommandHost(const CommandHost&) = delete;
    CommandHost& operator=(const CommandHost&) = delete;

    // Makes this run's AppState, sends "app_started" under `client_id` and serves calls from now
    // on. Must run on the UI thread, once, before any call is served.
    void start(std::string client_id, UsageEventConfig usage_config);

    // Shutdown begins: running scans and cleans are asked to stop, without waiting, and every
    // call from now on, or still queued, is refused with kClosingText.
    void request_stop();
    // Asks running work to stop and waits for every thread the host started. Usage events that
    // have not started are dropped; those under way get one second in all.
    void shutdown();

    CommandBridge& bridge() { return bridge_; }
    EventHub& events() { return events_; }
    TaskPool& pool() { return pool_; }
    Services& services() { return services_; }
    AppState* state() { return state_.get(); }
    const std::string& client_id() const { return client_id_; }

private:
    Services services_;
    TaskPool pool_;
    BlockingRunner blocking_;
    EventHub events_;
    CommandBridge bridge_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<CommandContext> context_;
    std::string client_id_;
    std::shared_ptr<UsageSendGate> usage_gate_ = std::make_shared<UsageSendGate>();
    bool shut_down_ = false;
};

}  // namespace dw
