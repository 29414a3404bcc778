// How long calls live: a stop request reaches every scan and clean accepted before it, queued or
// running, and nothing started later undoes it; once shutdown begins, every call is refused at
// once, and every call gets its one reply.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "app/testing/test_app.hpp"
#include "fs/file_time.hpp"
#include "host/app_state.hpp"

namespace dw {
namespace {

using dw::testing::call_sync;
using dw::testing::TestApp;

// Keeps every pool thread busy until released, so calls handed to the pool wait in its queue.
// The jobs own what they wait on: they may still be leaving the wait when this is gone.
class BusyPool {
public:
    BusyPool(TaskPool& pool, int threads) {
        for (int i = 0; i < threads; ++i)
            (void)pool.post([busy = busy_, release = release_] {
                ++*busy;
                release.wait();
            });
        while (busy_->load() < threads) std::this_thread::yield();
    }
    ~BusyPool() { release(); }
    void release() {
        if (!released_.exchange(true)) open_.set_value();
    }

private:
    std::promise<void> open_;
    std::shared_future<void> release_ = open_.get_future().share();
    std::shared_ptr<std::atomic<int>> busy_ = std::make_shared<std::atomic<int>>(0);
    std::atomic<bool> released_{false};
};

constexpr int kPoolThreads = 4;  // Application's default

// A call whose reply is collected later.
std::future<CommandOutcome> call_async(TestApp& b, std::string_view name, Json args = Json::object()) {
    auto promise = std::make_shared<std::promise<CommandOutcome>>();
    auto future = promise->get_future();
    b.app->bridge().call(name, std::move(args), [promise](CommandOutcome o) { promise->set_value(std::move(o)); });
    return future;
}

CommandOutcome settle(std::future<CommandOutcome>& f) {
    if (f.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return fail(std::string("no reply in time"));
    return f.get();
}

// Two old files in Downloads: the junk scan reports progress for the first and passes a stop
// checkpoint before the second.
void two_downloads(TestApp& b) {
    const auto dl = b.dir / "dl";
    b.folders.set(KnownFolder::Downloads, dl);
    for (const char* name : {"a.part", "b.part"}) {
        dw::testing::write_file(dl / name, "xx");
        dw::testing::set_last_write(dl / name, dw::fs::now_file_time() - 3600LL * 1'000'000'000LL);
    }
}

TEST(StopRequests, ReachACallStillWaitingInTheQueue) {
    TestApp b;
    two_downloads(b);
    BusyPool busy(b.app->pool(), kPoolThreads);
    auto queued = call_async(b, "scan_junk");
    ASSERT_TRUE(b.call("cancel_scan").has_value());  // runs on the UI thread, before the scan's handler
    auto later = call_async(b, "scan_junk");          // accepted after the stop: not touched by it
    busy.release();
    auto stopped = settle(queued);
    ASSERT_FALSE(stopped.has_value());
    EXPECT_EQ(stopped.error(), "operation cancelled");
    EXPECT_TRUE(settle(later).has_value());
}

TEST(StopRequests, NoLaterCallUndoesOne) {
    TestApp b;
    two_downloads(b);
    std::atomic<bool> once{false};
    std::vector<std::string> meanwhile;
    // At the scan's first progress report: Stop, then calls that used to clear the shared flag
    // (refused ones included) and a scan that runs to its end.
    auto sink = b.app->events().attach([&](std::string_view name, const Json&) {
        if (name != "scan-progress" || once.exchange(true)) return;
        (void)call_sync(b.app->bridge(), "cancel_scan");
        for (auto [command, args] : std::initializer_list<std::pair<const char*, Json>>{
                 {"clean_files", Json{{"paths", Json::array()}, {"mode", "x"}, {"scope", "junk"}}},
                 {"scan_large_files", Json{{"root", (b.dir / "missing").string()}}},
                 {"scan_duplicates", Json{{"root", (b.dir / "dl").string()}}},
             }) {
            auto out = call_sync(b.app->bridge(), command, args);
            meanwhile.push_back(std::string(command) + (out ? " ok" : " " + out.error()));
        }
    });
    auto out = b.call("scan_junk");
    b.app->events().detach(sink);
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error(), "operation cancelled");
    ASSERT_EQ(meanwhile.size(), 3u);
    EXPECT_EQ(meanwhile[0], "clean_files invalid clean mode");
    EXPECT_EQ(meanwhile[2], "scan_duplicates ok");
}

TEST(Shutdown, RefusesQueuedAndNewCallsAtOnce) {
    TestApp b({}, "{}");
    BusyPool busy(b.app->pool(), kPoolThreads);
    const char* queued_names[] = {"scan_junk", "list_apps", "list_startup_items", "prepare_uninstall"};
    std::vector<std::future<CommandOutcome>> queued;
    for (const char* name : queued_names) queued.push_back(call_async(b, name));
    std::thread closing([&] { b.app->shutdown(); });
    while (!b.app->state()->operations.closing()) std::this_thread::yield();
    busy.release();
    for (std::size_t i = 0; i < queued.size(); ++i) {
        auto out = settle(queued[i]);
        ASSERT_FALSE(out.has_value()) << queued_names[i];
        EXPECT_EQ(out.error(), kClosingText) << queued_names[i];
    }
    closing.join();
    EXPECT_TRUE(std::filesystem::exists(b.settings_file()));  // prepare_uninstall did not run
    for (const char* name : {"scan_junk", "get_settings", "list_apps"}) {
        auto out = call_sync(b.app->bridge(), name, Json::object(), std::chrono::seconds(5));
        ASSERT_FALSE(out.has_value()) << name;
        EXPECT_EQ(out.error(), kClosingText) << name;
    }
}

}  // namespace
}  // namespace dw
