// Scheduled scans: the rules, single passes over a real data folder, and the thread with its
// clock and waits replaced so a pass takes milliseconds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/fake/fake_environment.hpp"
#include "platform/fake/fake_known_folders.hpp"
#include "platform/fake/fake_notifier.hpp"
#include "schedule/schedule_rules.hpp"
#include "schedule/scheduled_scans.hpp"
#include "settings/settings_store.hpp"
#include "testing/temp_tree.hpp"

namespace dw {
namespace {

using namespace std::chrono_literals;
constexpr std::uint64_t GiB = 1ull << 30;
constexpr std::uint64_t MiB = 1ull << 20;

TEST(ScheduleRules, LastScanText) {
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"1700000000", 1700000000},
        {" 42\n", 42},
        {"\t7 ", 7},
        {"", 0},
        {"  ", 0},
        {"-5", 0},
        {"+5", 0},
        {"12abc", 0},
        {"1 2", 0},
        {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", 0},
        {"\xef\xbb\xbf"
         "5",
         0},
    };
    for (auto [text, value] : cases) EXPECT_EQ(read_last_scan_text(text), value) << text;
    EXPECT_EQ(last_scan_file_text(1700000000), "1700000000");
    EXPECT_EQ(unix_seconds_or_zero(-20), 0u);
}

TEST(ScheduleRules, WhenAScanIsDue) {
    const std::uint64_t now = 1'700'000'000;
    struct Case {
        std::optional<std::string> last;
        std::uint64_t hours;
        bool due;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 168, true},                           // never scanned (or unreadable)
        {"garbage", 168, true},                              // counts as long ago
        {std::to_string(now - 168 * 3600), 168, true},       // exactly the interval
        {std::to_string(now - 168 * 3600 + 1), 168, false},  // one second short
        {std::to_string(now - 3600), 0, true},               // 0 hours counts as 1
        {std::to_string(now - 3599), 0, false},
        {std::to_string(now + 10), 1, false},  // a future record: no time has passed
        {std::to_string(now + 3600), 1, false},
        // Further ahead than one interval: a clock that was once wrong, not a scan.
        {std::to_string(now + 3601), 1, true},
        {std::to_string(now + 168 * 3600 + 1), 168, true},
        {"18446744073709551615", 168, true},
        {std::to_string(now), std::numeric_limits<std::uint64_t>::max(), false},
    };
    for (const auto& c : cases) {
        std::optional<std::string_view> last;
        if (c.last) last = *c.last;
        EXPECT_EQ(scan_due(now, last, c.hours), c.due)
            << c.last.value_or("(none)") << " every " << c.hours << " h";
    }
    // The future record is reached once the clock passes it by the interval.
    EXPECT_FALSE(scan_due(now + 10 + 3599, std::to_string(now + 10), 1));
    EXPECT_TRUE(scan_due(now + 10 + 3600, std::to_string(now + 10), 1));

    // The time this run remembers counts when the file's is missing or older, by the same rules.
    EXPECT_FALSE(scan_due(now, std::nullopt, 1, now - 10));
    EXPECT_FALSE(scan_due(now, std::to_string(now - 7200), 1, now - 10));
    EXPECT_FALSE(scan_due(now, std::to_string(now - 10), 1, now - 7200));
    EXPECT_TRUE(scan_due(now, std::to_string(now - 7200), 1, now - 3600));
    EXPECT_TRUE(scan_due(now, std::nullopt, 1, now + 3601));
}

TEST(ScheduleRules, SizeText) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {GiB, "1.0 GB"},
        {500 * MiB, "500 MB"},
        {GiB - 1, "1024 MB"},
        {0, "0 MB"},
        {MiB / 2 - 1, "0 MB"},
        {MiB / 2, "1 MB"},
        {700 * MiB, "700 MB"},
        {GiB * 34 / 10, "3.4 GB"},
        {GiB + GiB / 20 + 1, "1.1 GB"},
        {GiB + GiB / 20 - 1, "1.0 GB"},
        {GiB * 2 - 1, "2.0 GB"},
        {std::numeric_limits<std::uint64_t>::max(), "17179869184.0 GB"},
    };
    for (auto [bytes, text] : cases) EXPECT_EQ(size_text(bytes), text) << bytes;
    EXPECT_EQ(notification_body(GiB * 34 / 10),
              "Dustwick found 3.4 GB that could be cleaned up. Open the app to review it.");
}

void write_text(const std::filesystem::path& p, std::string_view text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A data folder with settings, and what a pass emits and shows.
struct Pass {
    dw::testing::TempTree dir;
    FakeKnownFolders folders;
    FakeEnvironment env;
    EventHub events;
    FakeNotifier notifier;
    std::mutex mutex;
    std::vector<Json> emitted;
    std::int64_t clock = 1'700'000'000;
    int scans = 0;
    Expected<std::uint64_t, std::string> total = std::uint64_t{3 * GiB};

    Pass() {
        folders.set(KnownFolder::RoamingAppData, dir / "config");
        folders.set_temp(dir / "tmp");
        events.attach([this](std::string_view name, const Json& payload) {
            std::lock_guard lock(mutex);
            if (name == kScheduledScanEvent) emitted.push_back(payload);
        });
    }
    void schedule(bool on, std::uint64_t threshold = 2 * GiB, std::uint64_t hours = 168) {
        Settings s;
        s.schedule_enabled = on;
        s.threshold_bytes = threshold;
        s.interval_hours = hours;
        ASSERT_TRUE(store_settings(folders, s));
    }
    std::filesystem::path last_scan() const { return dir / "config" / "Dustwick" / "last-scan"; }
    std::string read_last_scan() const {
        std::ifstream in(last_scan(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    PassOutcome run() {
        ScheduleDeps deps{folders, events, &notifier, [this] { return clock; },
                          [this]() -> Expected<std::uint64_t, std::string> {
                              ++scans;
                              clock += 75;  // the scan takes a while
                              return total;
                          }};
        return run_scheduled_pass(deps);
    }
    std::vector<Json> events_seen() {
        std::lock_guard lock(mutex);
        return emitted;
    }
};

TEST(ScheduledPass, OffDoesNothingAtAll) {
    Pass p;
    EXPECT_EQ(p.run(), PassOutcome::Off);  // no settings file: the defaults keep it off
    p.schedule(false);
    EXPECT_EQ(p.run(), PassOutcome::Off);
    EXPECT_EQ(p.scans, 0);
    EXPECT_FALSE(std::filesystem::exists(p.last_scan()));
    EXPECT_TRUE(p.events_seen().empty());
}

TEST(ScheduledPass, NotifiesAtOrAboveTheThresholdAndRecordsThePass) {
    Pass p;
    p.schedule(true, 3 * GiB);
    EXPECT_EQ(p.run(), PassOutcome::Notified);  // equal to the threshold
    EXPECT_EQ(p.events_seen(), std::vector<Json>{Json(3 * GiB)});
    ASSERT_EQ(p.notifier.shown().size(), 1u);
    EXPECT_EQ(
        p.notifier.shown()[0],
        std::make_pair(
            std::string("Clutter is building up"),
            std::string(
                "Dustwick found 3.0 GB that could be cleaned up. Open the app to review it.")));
    EXPECT_EQ(p.read_last_scan(), "1700000075");  // the time after the scan, digits only

    EXPECT_EQ(p.run(), PassOutcome::NotDue);  // a week has not passed
    EXPECT_EQ(p.scans, 1);

    Pass below;
    below.schedule(true, 3 * GiB + 1);
    EXPECT_EQ(below.run(), PassOutcome::BelowThreshold);
    EXPECT_TRUE(below.events_seen().empty());
    EXPECT_TRUE(below.notifier.shown().empty());
    EXPECT_EQ(below.read_last_scan(), "1700000075");
}

TEST(ScheduledPass, UnreadableOrFutureRecords) {
    Pass corrupt;
    corrupt.schedule(true);
    write_text(corrupt.last_scan(), "yesterday");
    EXPECT_EQ(corrupt.run(), PassOutcome::Notified);
    EXPECT_EQ(corrupt.read_last_scan(), "1700000075");

    Pass future;
    future.schedule(true, 0, 1);
    write_text(future.last_scan(), "1700003000\n");
    EXPECT_EQ(future.run(), PassOutcome::NotDue);
    future.clock = 1'700'003'000 + 3600;
    EXPECT_EQ(future.run(), PassOutcome::Notified);

    // A record a year ahead does not hold scans off for a year.
    Pass far;
    far.schedule(true, 0, 24);
    write_text(far.last_scan(), std::to_string(far.clock + 365 * 86400));
    EXPECT_EQ(far.run(), PassOutcome::Notified);
    EXPECT_EQ(far.read_last_scan(), "1700000075");
}

TEST(ScheduledPass, AFailedScanOrNotifierStillRecordsThePass) {
    Pass failed;
    failed.schedule(true, 0);
    failed.total = fail(std::string("io error: gone"));
    EXPECT_EQ(failed.run(), PassOutcome::ScanFailed);
    EXPECT_TRUE(failed.events_seen().empty());
    EXPECT_TRUE(failed.notifier.shown().empty());
    EXPECT_EQ(failed.read_last_scan(), "1700000075");

    Pass no_daemon;
    no_daemon.schedule(true);
    no_daemon.notifier.failure = "no notification service";
    EXPECT_EQ(no_daemon.run(), PassOutcome::Notified);
    EXPECT_EQ(no_daemon.events_seen().size(), 1u);
}

// The thread's waits, observed and held by the test.
struct Waits {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::chrono::seconds> asked;
    std::size_t released = 0;  // waits up to this count return at once; later ones are held
    bool hold = false;

    std::chrono::milliseconds wait(std::chrono::seconds nominal) {
        std::unique_lock lock(mutex);
        asked.push_back(nominal);
        changed.notify_all();
        changed.wait(lock, [&] { return !hold || asked.size() <= released; });
        return 1ms;
    }
    void until_asked(std::size_t count) {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return asked.size() >= count; }))
            << "wait " << count;
    }
    void release_up_to(std::size_t count) {
        std::lock_guard lock(mutex);
        released = count;
        changed.notify_all();
    }
};

TEST(ScheduledScansThread, WaitsThirtySecondsThenScansEveryFifteenMinutes) {
    Pass p;
    p.schedule(true, 100);
    // Real junk over the real scan: an old file in the temporary folder, junk on every system.
    auto junk = p.dir.file("tmp/thumbnails/old.png", 4096);
    dw::testing::set_last_write(junk, 1'000'000'000ll * 1'000'000'000);

    Waits waits;
    waits.hold = true;
    ScheduleOptions options;
    options.now = [] { return std::int64_t{1'700'000'000}; };
    options.wait_length = [&](std::chrono::seconds s) { return waits.wait(s); };
    ScheduledScans scans(p.folders, p.env, p.events, &p.notifier, options);
    ASSERT_TRUE(scans.start());

    waits.until_asked(1);
    EXPECT_FALSE(std::filesystem::exists(p.last_scan()));  // nothing before the first wait ends
    waits.release_up_to(3);
    waits.until_asked(4);
    {
        std::lock_guard lock(waits.mutex);
        EXPECT_EQ(waits.asked, (std::vector<std::chrono::seconds>{30s, 900s, 900s, 900s}));
    }
    EXPECT_EQ(p.events_seen(), std::vector<Json>{Json(4096)});  // scanned once; then not due
    EXPECT_EQ(p.read_last_scan(), "1700000000");
    waits.release_up_to(100);
    scans.stop();
}

// "last-scan" cannot be written (here a folder stands in its place): the run keeps the time
// itself, so the scan and its notification do not come back at every pass.
TEST(ScheduledScansThread, ARecordThatCannotBeWrittenIsKeptInMemory) {
    Pass p;
    p.schedule(true, 0);
    std::filesystem::create_directories(p.last_scan());
    Waits waits;
    waits.hold = true;
    ScheduleOptions options;
    std::atomic<std::int64_t> clock{1'700'000'000};
    options.now = [&] { return clock.load(); };
    options.wait_length = [&](std::chrono::seconds s) {
        clock += s.count();
        return waits.wait(s);
    };
    std::atomic<int> scans{0};
    options.scan = [&]() -> Expected<std::uint64_t, std::string> {
        ++scans;
        return std::uint64_t{1};
    };
    ScheduledScans thread(p.folders, p.env, p.events, &p.notifier, options);
    ASSERT_TRUE(thread.start());
    waits.release_up_to(4);
    waits.until_asked(5);  // the first wait and four passes
    EXPECT_EQ(scans.load(), 1);
    EXPECT_EQ(p.notifier.shown().size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(p.last_scan()));
    waits.release_up_to(100);
    thread.stop();
}

TEST(ScheduledScansThread, SwitchingOffWhileItWaitsMeansNoScan) {
    Pass p;
    p.schedule(true, 0);
    Waits waits;
    waits.hold = true;
    ScheduleOptions options;
    options.wait_length = [&](std::chrono::seconds s) { return waits.wait(s); };
    options.scan = [&]() -> Expected<std::uint64_t, std::string> {
        ++p.scans;
        return std::uint64_t{1};
    };
    ScheduledScans scans(p.folders, p.env, p.events, &p.notifier, options);
    ASSERT_TRUE(scans.start());
    waits.until_asked(1);
    p.schedule(false, 0);
    waits.release_up_to(1);
    waits.until_asked(2);
    EXPECT_EQ(p.scans, 0);
    EXPECT_FALSE(std::filesystem::exists(p.last_scan()));
    waits.release_up_to(100);
    scans.stop();
}

TEST(ScheduledScansThread, StopsPromptlyInTheMiddleOfAWait) {
    Pass p;
    ScheduledScans scans(p.folders, p.env, p.events, &p.notifier);  // the real 30 s wait
    ASSERT_TRUE(scans.start());
    std::this_thread::sleep_for(20ms);
    auto started = std::chrono::steady_clock::now();
    scans.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
}

}  // namespace
}  // namespace dw
