// The program's back end as every shell brings it up (the desktop window, the loopback server):
// the command host, the full command table and start-up's steps. Only the shells and their
// tests include this: it is the one place where every command folder meets.
//
//   Application::register_commands   fills the fixed command table
//   Application::run_setup           the start-up setup step that needs no window or tray
//   Application::shutdown            stops the threads before the shell tears down
#pragma once

#include <cstddef>
#include <string>

#include "common/result.hpp"
#include "host/command_host.hpp"

namespace dw {

class Application {
public:
    Application(UiDispatcher& ui, Services services, std::size_t pool_threads = 4);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    void register_commands();

    // The sweep of stale temporary files from the data folder, settings and the usage switch,
    // the per-run identifier, then the host's start ("app_started", AppState). Must run on the
    // UI thread before any call is served.
    Expected<void, std::string> run_setup(UsageEventConfig usage_config = built_in_usage_config());

    // Shutdown begins: running scans and cleans are asked to stop, without waiting, and every
    // call from now on, or still queued, is refused with kClosingText.
    void request_stop() { host_.request_stop(); }
    // Asks running work to stop and waits for every thread the back end started. Usage events
    // that have not started are dropped; those under way get one second in all.
    void shutdown() { host_.shutdown(); }

    CommandBridge& bridge() { return host_.bridge(); }
    EventHub& events() { return host_.events(); }
    TaskPool& pool() { return host_.pool(); }
    Services& services() { return host_.services(); }
    AppState* state() { return host_.state(); }
    const std::string& client_id() const { return host_.client_id(); }

private:
    CommandHost host_;
};

}  // namespace dw
