// The process-wide record that command handlers share, created once at start-up.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "bridge/json.hpp"
#include "net/http_client.hpp"
#include "telemetry/usage_event_sender.hpp"

namespace dw::engine {
struct DuplicateReport;
}

namespace dw {

// The shared stop flag: set by cancel_scan, cleared by every scan and clean when it starts.
using CancelFlag = std::atomic<bool>;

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
    CancelFlag cancel_flag{false};
    Guarded<std::optional<std::filesystem::path>> large_files_root;
    Guarded<std::optional<std::filesystem::path>> duplicates_root;
    // The sets of the latest duplicate search that ran to its end: a clean of its copies checks
    // that a copy it leaves in place still stands before it removes any.
    Guarded<std::shared_ptr<const engine::DuplicateReport>> duplicate_sets;
    std::shared_ptr<const HttpClient> http;
    Guarded<std::optional<UsageEventSender>> usage_events;
};

// Sends through the sender in the usage-event slot; an empty slot drops the event.
void send_usage_event(const AppState& state, std::string_view event_name, Json params);

}  // namespace dw
