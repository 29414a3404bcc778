#include "shell/web/serving_thread.hpp"

namespace dw {

ServingThread::ServingThread(LoopbackServer& server) : server_(server) {
    thread_ = std::thread([this] { server_.serve(); });
}

void ServingThread::stop_and_join() {
    if (!thread_.joinable()) return;
    server_.stop();
    // Open event streams are closed by stop(); the thread ends once their connections have.
    thread_.join();
}

}  // namespace dw
