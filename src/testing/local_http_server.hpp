// A real HTTP server on 127.0.0.1 for tests: records what arrives, answers 204.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace dw::testing {

struct ReceivedRequest {
    std::string method;
    std::string target;  // path and query exactly as sent
    std::string content_type;
    std::string body;
};

class LocalHttpServer {
public:
    LocalHttpServer() {
        // One exchange per connection: a client that keeps its connection open (WinHTTP does)
        // would otherwise hold the server's stop for its keep-alive time.
        server_.set_keep_alive_max_count(1);
        server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                received_.push_back({req.method, req.target, req.get_header_value("Content-Type"), req.body});
            }
            arrived_.notify_all();
            res.status = 204;
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalHttpServer() {
        server_.stop();
        thread_.join();
    }

    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Waits until `count` requests have arrived (or the time is up) and returns them all.
    std::vector<ReceivedRequest> wait_for(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, limit, [&] { return received_.size() >= count; });
        return received_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<ReceivedRequest> received_;
};

// The body of the first request whose body holds `text`, or an empty text. Requests sent from
// different threads (the start-up event and a command's event, say) may arrive in either order.
inline std::string body_containing(const std::vector<ReceivedRequest>& requests, std::string_view text) {
    for (const auto& r : requests)
        if (r.body.find(text) != std::string::npos) return r.body;
    return {};
}

}  // namespace dw::testing
