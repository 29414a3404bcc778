/*
 * Runs scheduled junk scans on a background thread. run_scheduled_pass makes one pass: it loads
 * the settings and uses the last-scan file and the time kept in memory to decide whether a scan is
 * due. It then scans, notifies when the total reaches the threshold, and records the finish time.
 * ScheduledScans owns the thread, whose run waits the first delay and then alternates passes with
 * pauses. request_stop sets stopping_ under the mutex and wakes the wait; the default scan watches
 * the same flag, so stop and the destructor end both a pause and a running scan before joining.
 */
#include "schedule/scheduled_scans.hpp"

#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/atomic_file.hpp"
#include "scan/junk_locations.hpp"
#include "scan/junk_scan.hpp"
#include "schedule/schedule_rules.hpp"
#include "settings/settings_store.hpp"

namespace dw {
namespace {

// A file that cannot be opened or read gives nothing, which scan_due treats as no record; an empty
// file gives empty text, read as 0.
std::optional<std::string> read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

}  // namespace

std::int64_t system_unix_seconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

PassOutcome run_scheduled_pass(const ScheduleDeps& deps) {
    // A pass given no stop flag never counts as stopping.
    auto stopping = [&] { return deps.stopping && deps.stopping->load(); };
    Settings settings = load_settings(deps.folders);
    if (!settings.schedule_enabled) return PassOutcome::Off;

    auto dir = app_data_dir(deps.folders);
    std::optional<std::string> last;
    // Without an app-data folder there is no file record; only the remembered time counts.
    if (dir) last = read_text(*dir / kLastScanFileName);
    std::optional<std::string_view> last_view;
    if (last) last_view = *last;
    std::optional<std::uint64_t> remembered;
    if (deps.last_scan_in_memory) remembered = *deps.last_scan_in_memory;
    if (!scan_due(unix_seconds_or_zero(deps.now()), last_view, settings.interval_hours, remembered))
        return PassOutcome::NotDue;

    auto total = deps.scan();
    // Checked before notifying and recording, so a scan cut short by the exit neither reports a
    // partial total nor counts as done.
    if (stopping()) return PassOutcome::Stopped;
    PassOutcome outcome = PassOutcome::ScanFailed;
    if (total) {
        outcome = PassOutcome::BelowThreshold;
        // At or above the threshold notifies; a scan that failed leaves ScanFailed.
        if (*total >= settings.threshold_bytes) {
            // The notification goes out even when nobody hears the event.
            deps.events.emit_event(kScheduledScanEvent, Json(*total));
            if (deps.notifier)
                (void)deps.notifier->notify(kNotificationTitle, notification_body(*total));
            outcome = PassOutcome::Notified;
        }
    }

    // Recorded whatever the scan gave, so a failing scan waits a whole interval too. A record
    // that cannot be written is tried again at the next pass; until one is, the time in memory
    // keeps this run to the interval.
    const std::uint64_t finished = unix_seconds_or_zero(deps.now());
    if (deps.last_scan_in_memory) *deps.last_scan_in_memory = finished;
    if (dir) {
        std::error_code ignored;
        std::filesystem::create_directories(*dir, ignored);
        (void)write_file_atomically(*dir / kLastScanFileName, last_scan_file_text(finished));
    }
    return outcome;
}

ScheduledScans::ScheduledScans(const KnownFolders& folders, const Environment& env,
                               const EventHub& events, Notifier* notifier, Options options)
    : folders_(folders),
      env_(env),
      events_(events),
      notifier_(notifier),
      options_(std::move(options)) {
    if (!options_.scan) {
        options_.scan = [this]() -> Expected<std::uint64_t, std::string> {
            // Its own stop flag: the page's cancel_scan never reaches it; only the exit does.
            auto report = scan::run_junk_scan(
                scan::junk_categories(folders_, env_), [](std::uint8_t, const std::filesystem::path&) {},
                stopping_);
            if (!report) return fail(report.error().text());
            return report->total_bytes;
        };
    }
}

ScheduledScans::~ScheduledScans() {
    stop();
}

Expected<void, std::string> ScheduledScans::start() {
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return fail(std::string("failed to spawn thread"));
    }
    return {};
}

void ScheduledScans::request_stop() {
    {
        std::lock_guard lock(mutex_);
        // Stored under the mutex so that a wait that has just checked the flag cannot miss the
        // notify and sleep its full length.
        stopping_.store(true);
    }
    wake_.notify_all();
}

void ScheduledScans::stop() {
    request_stop();
    if (thread_.joinable()) thread_.join();
}

bool ScheduledScans::wait(std::chrono::seconds nominal) {
    // wait_length turns the nominal delay into the actual one. The result is false once stopping,
    // whether the wait timed out or was woken.
    auto length = options_.wait_length(nominal);
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, length, [this] { return stopping_.load(); });
    return !stopping_.load();
}

void ScheduledScans::run() {
    std::optional<std::uint64_t> last_scan;
    // last_scan lives as long as the thread, and deps points at it, so the remembered time carries
    // from one pass to the next.
    ScheduleDeps deps{folders_, events_, notifier_, options_.now, options_.scan, &stopping_, &last_scan};
    if (!wait(kFirstPassDelay)) return;
    while (true) {
        try {
            (void)run_scheduled_pass(deps);
        } catch (...) {
            // A pass that could not finish is tried again after the pause, like a failed scan.
        }
        if (!wait(kPauseAfterPass)) return;
    }
}

}  // namespace dw
