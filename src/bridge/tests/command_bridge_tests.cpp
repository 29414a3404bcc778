/*
 * Tests for the command bridge and the event hub. BridgeHarness wires a bridge the way start-up
 * does: a queue thread standing in for the UI thread, a two-thread pool, a blocking runner, an
 * event hub and a context over a fresh AppState, with commands whose argument shapes mirror the
 * real ones. Most tests send calls through call_sync and check the outcome; one calls the bridge
 * directly with its own reply. The remaining tests drive EventHub alone: delivery from other
 * threads, detach waiting for a delivery under way, and a sink that detaches itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "host/app_state.hpp"
#include "platform/services.hpp"
#include "testing/call_sync.hpp"

namespace dw {
namespace {

using dw::testing::call_sync;

// A bridge with commands shaped like the real ones, to exercise every decoder path.
struct BridgeHarness {
    // The optional starter goes to the BlockingRunner, so a test can make thread creation fail.
    // Commands are registered in the constructor body, after every member below has been built in
    // declaration order; ctx and bridge need the members declared before them.
    explicit BridgeHarness(ThreadStarter start = {}) : blocking(std::move(start)) { register_commands(); }
    JobQueueThread ui_thread;
    JobQueueDispatcher ui{ui_thread};
    TaskPool pool{2};
    BlockingRunner blocking;
    EventHub events;
    AppState state;
    Services services;
    // The call's own stop is null, so stop_flag() hands handlers the shared flag that is never
    // set.
    CommandContext ctx{state, events, services, pool, &state.operations, nullptr};
    CommandBridge bridge{ui, pool, blocking};

    void register_commands() {
        // The context is set before any command exists, so no call can find a command but no
        // context.
        bridge.set_context(&ctx);
        bridge.register_command("set_startup_enabled", RunsOn::Worker,
                                std::tuple{Arg<std::string>{"id"}, Arg<bool>{"enabled"}},
                                [](CommandContext&, std::string id, bool enabled) -> CommandReply {
                                    return Json{{"id", id}, {"enabled", enabled}};
                                });
        bridge.register_command("scan_large_files", RunsOn::Worker,
                                std::tuple{Arg<std::string>{"root"}, OptionalArg<std::uint64_t>{"minBytes"}},
                                [](CommandContext&, std::string root, std::optional<std::uint64_t> min) -> CommandReply {
                                    // Applied only when the decoder gave nullopt, that is for a
                                    // missing or null minBytes; an explicit 0 is kept.
                                    return Json{{"root", root}, {"minBytes", min.value_or(52428800)}};
                                });
        bridge.register_command("clean_files", RunsOn::Worker, std::tuple{Arg<std::vector<std::string>>{"paths"}},
                                [](CommandContext&, std::vector<std::string> paths) -> CommandReply {
                                    return Json(paths.size());
                                });
        // The thrown exception still becomes a failed reply, "command throws failed: disk on
        // fire", as the error table expects.
        bridge.register_command("throws", RunsOn::Worker, std::tuple<>{}, [](CommandContext&) -> CommandReply {
            throw std::runtime_error("disk on fire");
        });
        bridge.register_command("blocking_throws", RunsOn::Worker, std::tuple<>{}, [](CommandContext&) -> CommandReply {
            // The throw happens inside the blocking work, on the runner's thread, and is still
            // reported as this command's failure.
            return CommandReply::blocking([]() -> CommandOutcome { throw std::runtime_error("worker died"); });
        });
        bridge.register_command("long_work", RunsOn::Worker, std::tuple<>{}, [](CommandContext&) -> CommandReply {
            return CommandReply::blocking([]() -> CommandOutcome { return Json("done"); });
        });
        bridge.register_command("quick", RunsOn::UiThread, std::tuple<>{},
                                [](CommandContext&) -> CommandReply { return Json(true); });
    }
    // Threads are stopped here, in the destructor body, because members are destroyed in reverse
    // order after it: bridge, ctx, services and state would go before the pool and UI thread,
    // while their jobs might still use them.
    ~BridgeHarness() {
        blocking.join_all();
        pool.stop();
        ui_thread.stop();
    }
};

struct ErrorCase {
    const char* command;
    Json args;
    const char* error;
};

TEST(CommandBridge, ArgumentErrorsUseTheFixedTexts) {
    BridgeHarness h;
    // The cases cover exact name lookup (case and trailing spaces count), missing keys, type and
    // range errors per decoder, argument order, a non-object body, and handlers that throw,
    // immediately or in blocking work.
    const ErrorCase cases[] = {
        {"Scan_Junk", Json::object(), "Command Scan_Junk not found"},
        {"scan_junk ", Json::object(), "Command scan_junk  not found"},
        {"scan_large_files", Json::object(), "command scan_large_files missing required key root"},
        {"set_startup_enabled", Json{{"id", "a"}, {"enabled", "yes"}},
         "invalid args `enabled` for command `set_startup_enabled`: invalid type: string \"yes\", expected a boolean"},
        {"set_startup_enabled", Json{{"id", 7}, {"enabled", true}},
         "invalid args `id` for command `set_startup_enabled`: invalid type: integer `7`, expected a string"},
        {"set_startup_enabled", Json{{"id", nullptr}, {"enabled", true}},
         "invalid args `id` for command `set_startup_enabled`: invalid type: null, expected a string"},
        // Arguments are decoded in the handler's order, so the first bad one is reported.
        {"set_startup_enabled", Json{{"enabled", 1}, {"id", true}},
         "invalid args `id` for command `set_startup_enabled`: invalid type: boolean `true`, expected a string"},
        {"scan_large_files", Json{{"root", "/"}, {"minBytes", -1}},
         "invalid args `minBytes` for command `scan_large_files`: invalid value: integer `-1`, expected u64"},
        {"scan_large_files", Json{{"root", "/"}, {"minBytes", 2.5}},
         "invalid args `minBytes` for command `scan_large_files`: invalid type: floating point `2.5`, expected u64"},
        {"scan_large_files", Json{{"root", "/"}, {"minBytes", 24.0}},
         "invalid args `minBytes` for command `scan_large_files`: invalid type: floating point `24.0`, expected u64"},
        {"scan_large_files", Json{{"root", Json::array()}},
         "invalid args `root` for command `scan_large_files`: invalid type: sequence, expected a string"},
        {"scan_large_files", Json{{"root", Json::object()}},
         "invalid args `root` for command `scan_large_files`: invalid type: map, expected a string"},
        {"scan_large_files", Json{{"root", "a\"b\\c\n"}, {"minBytes", "big"}},
         "invalid args `minBytes` for command `scan_large_files`: invalid type: string \"big\", expected u64"},
        {"clean_files", Json{{"paths", "C:\\x"}},
         "invalid args `paths` for command `clean_files`: invalid type: string \"C:\\\\x\", expected a sequence"},
        {"clean_files", Json{{"paths", Json::array({"a", 1})}},
         "invalid args `paths` for command `clean_files`: invalid type: integer `1`, expected a string"},
        // A body that is not an object carries no keys.
        {"scan_large_files", Json::array({"/"}), "command scan_large_files missing required key root"},
        {"throws", Json::object(), "command throws failed: disk on fire"},
        {"blocking_throws", Json::object(), "command blocking_throws failed: worker died"},
    };
    // Every case must fail, and the error text must match character for character.
    for (const auto& c : cases) {
        auto out = call_sync(h.bridge, c.command, c.args);
        ASSERT_FALSE(out.has_value()) << c.command << " " << c.args.dump();
        EXPECT_EQ(out.error(), c.error) << c.args.dump();
    }
}

TEST(CommandBridge, OptionalAndExtraArguments) {
    BridgeHarness h;
    auto absent = call_sync(h.bridge, "scan_large_files", Json{{"root", "/x"}});
    auto null = call_sync(h.bridge, "scan_large_files", Json{{"root", "/x"}, {"minBytes", nullptr}});
    // Keys the handler does not declare, such as extra, are never looked up, so they do not cause
    // an error.
    auto given = call_sync(h.bridge, "scan_large_files", Json{{"root", "/x"}, {"minBytes", 0}, {"extra", Json::array()}});
    ASSERT_TRUE(absent && null && given);
    EXPECT_EQ((*absent)["minBytes"], 52428800);
    EXPECT_EQ((*null)["minBytes"], 52428800);
    EXPECT_EQ((*given)["minBytes"], 0);
}

TEST(CommandBridge, UiThreadCommandsAnswerWhileWorkerRuns) {
    BridgeHarness h;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> worker_started{false};
    // The blocking work holds its own thread until released, standing in for a long scan.
    h.bridge.register_command("long_scan", RunsOn::Worker, std::tuple<>{}, [&](CommandContext&) -> CommandReply {
        return CommandReply::blocking([&, released]() -> CommandOutcome {
            worker_started = true;
            released.wait();
            return Json("done");
        });
    });

    std::promise<CommandOutcome> scan_reply;
    // Called directly, not through call_sync, so the test can go on while this reply is still
    // outstanding.
    h.bridge.call("long_scan", Json::object(), [&](CommandOutcome o) { scan_reply.set_value(std::move(o)); });
    while (!worker_started) std::this_thread::yield();

    // Every pool thread could be busy with long work; the UI thread must still answer.
    for (int i = 0; i < 3; ++i) {
        // A UiThread command, so it does not wait for a pool thread; the timeout turns a hang into
        // a failure.
        auto quick = call_sync(h.bridge, "quick", Json::object(), std::chrono::seconds(5));
        ASSERT_TRUE(quick.has_value());
    }
    release.set_value();
    auto out = scan_reply.get_future().get();
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, "done");
}

// Work that cannot start still answers its call, so no caller (and no exit) waits for ever.
TEST(CommandBridge, EveryCallIsAnsweredWhenItsWorkCannotStart) {
    {
        // The starter throws as a system out of threads would; spawn catches the system_error and
        // answers with its could-not-start text.
        BridgeHarness h([](Job) -> std::thread {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        });
        auto out = call_sync(h.bridge, "long_work", Json::object(), std::chrono::seconds(5));
        ASSERT_FALSE(out.has_value());
        EXPECT_EQ(out.error().rfind("The work could not be started: ", 0), 0u) << out.error();
    }
    {
        BridgeHarness h;
        // join_all sets the runner's closed flag, so spawn refuses with kClosingText instead of
        // running the work inline.
        h.blocking.join_all();  // shutdown has passed the runner: nothing new starts, nothing runs inline
        EXPECT_EQ(call_sync(h.bridge, "long_work", Json::object(), std::chrono::seconds(5)).error(), kClosingText);
        // Once the pool is stopped, post returns false and the job is dropped unrun, yet the call
        // still gets the closing text.
        h.pool.stop();
        EXPECT_EQ(call_sync(h.bridge, "clean_files", Json{{"paths", Json::array()}}, std::chrono::seconds(5)).error(),
                  kClosingText);
        // JobQueueThread::post ignores the closed queue's refusal, so the job is dropped there;
        // the call must still be answered.
        h.ui_thread.stop();
        EXPECT_EQ(call_sync(h.bridge, "quick", Json::object(), std::chrono::seconds(5)).error(), kClosingText);
    }
}

TEST(CommandBridge, EventsReachEveryAttachedSinkFromAnyThread) {
    EventHub hub;
    std::atomic<int> a{0}, b{0};
    // This sink counts only a "tick" whose payload is 1, so a counts deliveries of that event
    // alone.
    auto ida = hub.attach([&](std::string_view name, const Json& payload) {
        if (name == "tick" && payload == 1) ++a;
    });
    hub.attach([&](std::string_view, const Json&) { ++b; });
    // Emitting from another thread reaches both sinks; after the detach only b is reached, so a
    // ends at 1 and b at 2.
    std::thread t([&] { hub.emit_event("tick", 1); });
    t.join();
    hub.detach(ida);
    hub.emit_event("tick", 1);
    EXPECT_EQ(a.load(), 1);
    EXPECT_EQ(b.load(), 2);
}

// The loopback server frees its sink's state right after detach: a delivery under way on another
// thread must be over by then.
TEST(EventHub, DetachWaitsForADeliveryUnderWay) {
    EventHub hub;
    std::promise<void> entered;
    std::atomic<bool> finished{false};
    // The sink signals entry, then stays in its delivery for 200 ms, so detach is called while the
    // delivery is under way.
    auto id = hub.attach([&](std::string_view, const Json&) {
        entered.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        finished = true;
    });
    std::thread emitter([&] { hub.emit_event("tick", nullptr); });
    entered.get_future().wait();
    // detach must not return before the delivery ends, so finished is already true when it
    // returns.
    hub.detach(id);
    EXPECT_TRUE(finished.load());
    emitter.join();

    // A sink may detach itself (or another) from inside its own delivery without waiting on itself.
    EventHub::SinkId self = 0;
    int calls = 0;
    // detach from inside the sink counts this thread's own delivery and waits only for others, so
    // it does not deadlock; removed, the sink misses the second emit and calls stays 1.
    self = hub.attach([&](std::string_view, const Json&) {
        ++calls;
        hub.detach(self);
    });
    hub.emit_event("tick", nullptr);
    hub.emit_event("tick", nullptr);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace dw
