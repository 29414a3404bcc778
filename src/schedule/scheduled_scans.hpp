// The scheduled-scan thread: in the background, at the interval the settings choose, a junk
// scan; when its total reaches the threshold, the "scheduled-scan" event and a notification.
// It never deletes anything.
//
//   ScheduleDeps          what a pass uses: folders, events, notifier, the clock, the scan
//   run_scheduled_pass    one pass: read the settings, scan when due, tell, record "last-scan"
//   ScheduleOptions       the clock, the waits and the scan, for tests to replace
//   ScheduledScans        the thread: 30 s, then a pass every 15 minutes until stopped
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "bridge/event_hub.hpp"
#include "common/result.hpp"
#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "platform/notifier.hpp"

namespace dw {

// The reclaimable total of a junk scan, or why there is none.
using TotalScan = std::function<Expected<std::uint64_t, std::string>()>;

struct ScheduleDeps {
    const KnownFolders& folders;
    const EventHub& events;
    Notifier* notifier = nullptr;       // none: only the event is sent
    std::function<std::int64_t()> now;  // wall clock, seconds since 1970
    TotalScan scan;
    const std::atomic<bool>* stopping = nullptr;  // set at exit: a pass cut short records nothing
    // The time of this run's last scan, kept by the caller from pass to pass: when "last-scan"
    // cannot be written, it keeps the next passes from scanning (and notifying) again.
    std::optional<std::uint64_t>* last_scan_in_memory = nullptr;
};

enum class PassOutcome { Off, NotDue, ScanFailed, BelowThreshold, Notified, Stopped };

PassOutcome run_scheduled_pass(const ScheduleDeps& deps);

// Seconds since 1970 by the system clock.
std::int64_t system_unix_seconds();

struct ScheduleOptions {
    std::function<std::int64_t()> now = system_unix_seconds;
    // How long a wait of the given nominal length really lasts (tests shrink or hold it). It
    // runs on the scheduled-scan thread; a stop still ends the wait that follows at once.
    std::function<std::chrono::milliseconds(std::chrono::seconds)> wait_length =
        [](std::chrono::seconds s) { return std::chrono::milliseconds(s); };
    TotalScan scan;  // empty: the junk scan over this platform's junk locations
};

class ScheduledScans {
  public:
    using Options = ScheduleOptions;

    ScheduledScans(const KnownFolders& folders, const Environment& env, const EventHub& events,
                   Notifier* notifier, Options options = {});
    ~ScheduledScans();
    ScheduledScans(const ScheduledScans&) = delete;
    ScheduledScans& operator=(const ScheduledScans&) = delete;

    // Fails with "failed to spawn thread" when the system has no thread to give.
    Expected<void, std::string> start();
    // Ends the current wait or scan at its next checkpoint, without waiting.
    void request_stop();
    // Asks the thread to stop and joins it. Idempotent.
    void stop();

  private:
    void run();
    bool wait(std::chrono::seconds nominal);

    const KnownFolders& folders_;
    const Environment& env_;
    const EventHub& events_;
    Notifier* notifier_;
    Options options_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

}  // namespace dw
