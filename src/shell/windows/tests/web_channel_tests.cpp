// The WebView2 window's channel over a real back end (fake platform services): what the page
// posts is served, and what it gets back arrives only through the UI thread's queue, here run by
// the test itself.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "app/testing/test_app.hpp"
#include "shell/windows/web_channel.hpp"

namespace dw::winshell {
namespace {

using namespace std::chrono_literals;

// The UI thread as the channel sees it: jobs queue up until the test runs them; what the page is
// sent is kept in order.
struct UiThread {
    std::mutex mutex;
    std::condition_variable queued;
    std::deque<std::function<void()>> jobs;
    std::vector<Json> page;

    WebChannel::Post post() {
        return [this](std::function<void()> job) {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
            queued.notify_all();
        };
    }
    WebChannel::Send send() {
        return [this](const std::string& message) { page.push_back(Json::parse(message)); };
    }
    // Runs jobs as they come until the page has `count` messages, for up to 10 s.
    bool run_until(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (page.size() < count) {
            std::unique_lock lock(mutex);
            if (!queued.wait_until(lock, deadline, [&] { return !jobs.empty(); })) return false;
            auto job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job();
        }
        return true;
    }
    // Runs what is queued now, and what that queues.
    void run_queued() {
        while (true) {
            std::unique_lock lock(mutex);
            if (jobs.empty()) return;
            auto job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job();
        }
    }
};

struct Channel : ::testing::Test {
    dw::testing::TestApp backend;
    UiThread ui;
    int shell_calls = 0;
    std::vector<ReplyFn> held;  // "shell:hold" replies, answered by the test
    std::unique_ptr<WebChannel> channel;

    void SetUp() override {
        auto shell = [this](const std::string& command, const Json& args, ReplyFn reply) {
            ++shell_calls;
            if (command == "shell:hold")
                held.push_back(std::move(reply));
            else
                reply(Json{{"shell", command}, {"args", args}});
        };
        channel = std::make_unique<WebChannel>(backend.app->bridge(), backend.app->events(), shell, ui.post(),
                                               ui.send());
        channel->connect();
    }
};

TEST_F(Channel, CallsAreAnsweredUnderTheirIdsThroughTheUiThread) {
    channel->receive(R"({"id":"p-1","cmd":"get_settings","args":{}})");
    channel->receive(R"({"id":"p-2","cmd":"Scan_Junk"})");
    channel->receive(R"({"id":"p-3","cmd":"clean_files","args":["C:\\"]})");
    channel->receive(R"({"id":"p-4","cmd":"shell:pick_folder","args":{"x":1}})");
    channel->receive(R"({"cmd":"get_settings"})");  // nobody to answer
    channel->receive("not json");
    EXPECT_TRUE(ui.page.empty()) << "nothing is sent outside the UI thread's jobs";
    ASSERT_TRUE(ui.run_until(4));
    ui.run_queued();
    ASSERT_EQ(ui.page.size(), 4u);

    std::map<std::string, Json> by_id;
    for (const Json& message : ui.page) by_id[message.at("reply").get<std::string>()] = message;
    EXPECT_EQ(by_id["p-1"].at("ok").at("minimiseToTray"), Json(true));
    EXPECT_EQ(by_id["p-2"].at("error"), Json("Command Scan_Junk not found"));
    EXPECT_EQ(by_id["p-3"].at("error"),
              Json("The Dustwick window received a call of clean_files whose arguments are not an object."));
    EXPECT_EQ(by_id["p-4"].at("ok"), (Json{{"shell", "shell:pick_folder"}, {"args", {{"x", 1}}}}));
}

TEST_F(Channel, AnIdReusedWhileItsCallRunsIsNotServed) {
    channel->receive(R"({"id":"p-1","cmd":"shell:hold"})");
    channel->receive(R"({"id":"p-1","cmd":"shell:hold"})");
    channel->receive(R"({"id":"p-1","cmd":"get_settings"})");
    EXPECT_EQ(shell_calls, 1);
    ASSERT_EQ(held.size(), 1u);
    held[0](Json("first"));
    ui.run_queued();
    ASSERT_EQ(ui.page.size(), 1u) << "one call, one reply";
    EXPECT_EQ(ui.page[0], (Json{{"reply", "p-1"}, {"ok", "first"}}));

    // Answered: the id may be used again.
    channel->receive(R"({"id":"p-1","cmd":"shell:echo"})");
    ui.run_queued();
    EXPECT_EQ(shell_calls, 2);
    ASSERT_EQ(ui.page.size(), 2u);
    EXPECT_EQ(ui.page[1].at("reply"), Json("p-1"));
}

TEST_F(Channel, EventsReachThePageWhileConnectedAndNothingAfterwards) {
    backend.app->events().emit_event("tray-scan-requested", Json());
    ui.run_queued();
    EXPECT_EQ(ui.page, (std::vector<Json>{{{"event", "tray-scan-requested"}, {"payload", nullptr}}}));

    channel->receive(R"({"id":"late","cmd":"shell:hold"})");
    backend.app->events().emit_event("scan-progress", Json{{"percent", 1}});  // queued before the end
    channel->disconnect();
    backend.app->events().emit_event("scan-progress", Json{{"percent", 2}});
    held.at(0)(Json("too late"));
    channel->receive(R"({"id":"after","cmd":"shell:echo"})");
    ui.run_queued();
    EXPECT_EQ(ui.page.size(), 1u);
    EXPECT_EQ(shell_calls, 1) << "a disconnected channel serves nothing";
}

TEST_F(Channel, DroppedPathsComeBackOnlyForADropNotice) {
    channel->receive(R"({"drop":true})", {"C:\\Users\\ann\\Videos", "C:\\Users\\ann\\Music"});
    channel->receive(R"({"drop":true})", {});  // files without a path: nothing to tell
    channel->receive(R"({"id":"p-1","cmd":"shell:echo"})", {"C:\\Windows"});  // beside a call: ignored
    ui.run_queued();
    ASSERT_EQ(ui.page.size(), 2u);
    EXPECT_EQ(ui.page[0], (Json{{"drop", {"C:\\Users\\ann\\Videos", "C:\\Users\\ann\\Music"}}}));
    EXPECT_EQ(ui.page[1].at("ok").at("args"), Json::object());
}

}  // namespace
}  // namespace dw::winshell
