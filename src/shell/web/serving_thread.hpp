// The loopback server on a thread of its own, and a stop that is never lost.
//
//   ServingThread   serve() on its thread; stop_and_join() ends it, even when asked before the
//                   server has started listening
#pragma once

#include <future>
#include <thread>

#include "shell/web/loopback_server.hpp"

namespace dw {

class ServingThread {
public:
    explicit ServingThread(LoopbackServer& server);
    ~ServingThread() { stop_and_join(); }
    ServingThread(const ServingThread&) = delete;
    ServingThread& operator=(const ServingThread&) = delete;

    // A stop before the server listens does nothing, and the thread would then serve for ever
    // (with the stop signals blocked): wait until it listens, or has given up, then stop it.
    void stop_and_join();

private:
    LoopbackServer& server_;
    std::promise<void> ended_;
    std::future<void> ended_future_ = ended_.get_future();
    std::thread thread_;
};

}  // namespace dw
