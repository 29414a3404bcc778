// The host's side of usage events: the run's events open with "app_started", the usage-event
// slot of AppState, and exit's short grace for sends still under way.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host/app_state.hpp"
#include "telemetry/usage_event_sender.hpp"
#include "telemetry/usage_switch.hpp"
#include "testing/local_http_server.hpp"
#include "testing/test_backend.hpp"

namespace dw {
namespace {

const UsageEventConfig kConfig{"G-ABCDEF1234", "s3cr3t-AbC-xyz_123456z", "https://collect.invalid", "0.1.8"};

#ifdef _WIN32
constexpr const char* kThisOs = "windows";
#else
constexpr const char* kThisOs = "linux";
#endif

TEST(UsageEvents, StartUpSendsAppStartedToTheCollector) {
    dw::testing::LocalHttpServer server;
    UsageEventConfig config = kConfig;
    config.collection_host = server.base_url();
    dw::testing::TestBackend backend(config);

    auto got = server.wait_for(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].target, "/mp/collect?measurement_id=G-ABCDEF1234&api_secret=s3cr3t-AbC-xyz_123456z");
    EXPECT_EQ(got[0].content_type, "application/json");
    EXPECT_EQ(got[0].body, R"({"client_id":")" + backend.app->client_id() +
                               R"(","events":[{"name":"app_started","params":{"app_version":"0.1.8","os":")" +
                               kThisOs + R"(","source":"desktop_app"}}],"non_personalized_ads":true})");
}

TEST(UsageEvents, SwitchAndEmptySlotDropEvents) {
    dw::testing::LocalHttpServer server;
    UsageEventConfig config = kConfig;
    config.collection_host = server.base_url();
    FakeEnvironment env;
    TaskPool pool(1);  // one thread: events leave in the order they were sent
    auto http = std::make_shared<const HttpClient>();
    UsageEventSender sender(http, "cid", pool, config, env);

    set_usage_events_enabled(false);
    send_usage_event(sender, "dropped", Json::object());
    set_usage_events_enabled(true);
    send_usage_event(sender, "kept", Json::object());

    AppState state;  // its slot is empty
    send_usage_event(state, "also_dropped", Json::object());
    state.usage_events.set(sender);
    send_usage_event(state, "through_slot", Json::object());

    auto got = server.wait_for(2);
    pool.stop();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[0].body.find("\"name\":\"kept\""), std::string::npos);
    EXPECT_NE(got[1].body.find("\"name\":\"through_slot\""), std::string::npos);
}

// The silent collector is written on POSIX sockets; the Windows build runs the rest.
#ifndef _WIN32
// A collector on a dead network: it takes connections and never answers.
class SilentCollector {
public:
    SilentCollector() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 64) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                const int connection = ::accept(listener_, nullptr, nullptr);
                if (connection < 0) return;
                held_.push_back(connection);
                ++connections_;
            }
        });
    }
    ~SilentCollector() {
        ::shutdown(listener_, SHUT_RDWR);  // wakes the accept
        thread_.join();
        ::close(listener_);
        for (int c : held_) ::close(c);
    }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int connections() const { return connections_.load(); }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::vector<int> held_;
    std::atomic<int> connections_{0};
};

TEST(UsageEvents, ExitDropsWaitingSendsAndGivesRunningOnesOneSecond) {
    SilentCollector collector;
    UsageEventConfig config = kConfig;
    config.collection_host = collector.base_url();
    dw::testing::TestBackend backend(config);  // "app_started" goes out on one of four threads
    for (int i = 0; i < 12; ++i) send_usage_event(*backend.app->state(), "waiting", Json::object());
    for (int i = 0; i < 200 && collector.connections() < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));

    const auto start = std::chrono::steady_clock::now();
    backend.app->shutdown();
    const auto took = std::chrono::steady_clock::now() - start;
    // Waiting for every send would take four rounds of five-second time-outs.
    EXPECT_LT(took, std::chrono::seconds(3));
    EXPECT_LE(collector.connections(), 4);  // only the four under way ever connected
}
#endif

}  // namespace
}  // namespace dw
