// The process-wide record that command handlers share, created once at start-up.
//
//   Guarded    a value behind its own lock
//   AppState   the operations in flight (their stops, the closing state), the scan roots, the
//              uninstall commands of the last app listing, the HTTP client, the usage-event slot
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "bridge/json.hpp"
#include "bridge/stop_registry.hpp"
#include "net/http_client.hpp"
#include "telemetry/usage_event_sender.hpp"

namespace dw::engine {
struct DuplicateReport;
}
namespace dw::space {
class HeldMap;
}

namespace dw {

// A value behind its own lock, held only while the value is copied in or out.
template <typename T>
class Guarded {
public:
    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

struct AppState {
    // Every accepted call's own stop: cancel_scan stops what is in flight, shutdown closes it.
    StopRegistry operations;
    Guarded<std::optional<std::filesystem::path>> large_files_root;
    Guarded<std::optional<std::filesystem::path>> duplicates_root;
    // The sets of the latest duplicate search that ran to its end: a clean of its copies checks
    // that a copy it leaves in place still stands before it removes any.
    Guarded<std::shared_ptr<const engine::DuplicateReport>> duplicate_sets;
    // The Space Map of the latest scan that ran to its end, until the page closes it; its root
    // stays the allowed root of a clean of scope "spaceMap".
    Guarded<std::shared_ptr<space::HeldMap>> space_map;
    Guarded<std::optional<std::filesystem::path>> space_map_root;
    std::shared_ptr<const HttpClient> http;
    Guarded<std::optional<UsageEventSender>> usage_events;
    // run_uninstaller starts only what list_apps last offered: the page sends a listed command
    // back unchanged, so anything else did not come from the user's choice.
    Guarded<std::set<std::string>> listed_uninstall_commands;
};

// Sends through the sender in the usage-event slot; an empty slot drops the event.
void send_usage_event(const AppState& state, std::string_view event_name, Json params);

}  // namespace dw
