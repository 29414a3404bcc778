// The back end without a window: threads, the command bridge, the event hub and AppState,
// brought up the same way by every shell (the desktop window, the loopback server, tests).
//
//   Application::register_commands   fills the fixed command table
//   Application::run_setup           the start-up setup step that needs no window or tray
//   Application::shutdown            stops the threads before the shell tears down
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "bridge/command_bridge.hpp"
#include "bridge/event_hub.hpp"
#include "bridge/task_pool.hpp"
#include "common/result.hpp"
#include "lib/app_state.hpp"
#include "platform/services.hpp"
#include "telemetry/usage_event_sender.hpp"

namespace dw {

// "windows" or "linux": the "os" of the start-up usage event.
std::string_view platform_os_name();

class Application {
public:
    Application(UiDispatcher& ui, Services services, std::size_t pool_threads = 4);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    void register_commands();

    // HTTP client, the sweep of stale temporary files from the data folder, settings and the
    // usage switch, the per-run identifier and "app_started", then AppState. Must run on the UI
    // thread before any call is served.
    Expected<void, std::string> run_setup(UsageEventConfig usage_config = built_in_usage_config());

    // Shutdown begins: running scans and cleans are asked to stop, without waiting, and every
    // call from now on, or still queued, is refused with kClosingText.
    void request_stop();
    // Asks running work to stop and waits for every thread the back end started. Usage events
    // that have not started are dropped; those under way get one second in all.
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
