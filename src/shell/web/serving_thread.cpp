#include "shell/web/serving_thread.hpp"

#include <chrono>

namespace dw {

ServingThread::ServingThread(LoopbackServer& server) : server_(server) {
    thread_ = std::thread([this] {
        server_.serve();
        ended_.set_value();
    });
}

void ServingThread::stop_and_join() {
    if (!thread_.joinable()) return;
    while (ended_future_.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        if (server_.listening()) {
            server_.stop();
            break;
        }
    }
    // Open event streams are closed by stop(); the thread ends once their connections have.
    thread_.join();
}

}  // namespace dw
