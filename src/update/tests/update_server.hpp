// A real HTTP server on 127.0.0.1 serving update descriptions and release files, with the ways
// a server can misbehave:
//   GET /files/NAME     the file, with its length
//   GET /chunked/NAME   the file, in pieces, without a length
//   GET /stall/NAME     the file's first half, then nothing until the server stops
//   GET /status/CODE    that status with a short body
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace dw::testing {

class UpdateServer {
  public:
    UpdateServer() {
        // One exchange per connection: a client that keeps its connection open (WinHTTP does)
        // would otherwise hold the server's stop for its keep-alive time, 5 s a test.
        server_.set_keep_alive_max_count(1);
        server_.Get(R"(/files/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            count(req);
            auto body = file(req.matches[1]);
            if (!body) {
                res.status = 404;
                return;
            }
            res.set_content(*body, "application/octet-stream");
        });
        server_.Get(R"(/chunked/(.+))", [this](const httplib::Request& req,
                                               httplib::Response& res) {
            count(req);
            auto body = std::make_shared<std::string>(file(req.matches[1]).value_or(""));
            res.set_chunked_content_provider(
                "application/octet-stream", [body](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= body->size()) {
                        sink.done();
                        return true;
                    }
                    std::size_t n = std::min<std::size_t>(4096, body->size() - offset);
                    return sink.write(body->data() + offset, n);
                });
        });
        server_.Get(R"(/stall/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            count(req);
            auto body = std::make_shared<std::string>(file(req.matches[1]).value_or(""));
            res.set_content_provider(
                body->size(), "application/octet-stream",
                [this, body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset == 0) return sink.write(body->data(), body->size() / 2);
                    std::unique_lock lock(mutex_);
                    wake_.wait_for(lock, std::chrono::seconds(20), [this] { return stopping_; });
                    return false;
                });
        });
        server_.Get(R"(/status/(\d+))",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        count(req);
                        res.status = std::stoi(req.matches[1]);
                        res.set_content("no", "text/plain");
                    });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~UpdateServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        server_.stop();
        thread_.join();
    }

    void put(const std::string& name, std::string body) {
        std::lock_guard lock(mutex_);
        files_[name] = std::move(body);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int requests() const { return requests_.load(); }

  private:
    std::optional<std::string> file(const std::string& name) {
        std::lock_guard lock(mutex_);
        auto it = files_.find(name);
        if (it == files_.end()) return std::nullopt;
        return it->second;
    }
    void count(const httplib::Request&) { ++requests_; }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<std::string, std::string> files_;
    std::atomic<int> requests_{0};
};

}  // namespace dw::testing
