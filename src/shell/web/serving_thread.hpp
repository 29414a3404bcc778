// The loopback server on a thread of its own, and a stop that is never lost.
//
//   ServingThread   serve() on its thread; stop_and_join() ends it, even when asked before the
//                   server has started listening
#pragma once

#include <thread>

#include "shell/web/loopback_server.hpp"

namespace dw {

class ServingThread {
public:
    explicit ServingThread(LoopbackServer& server);
    ~ServingThread() { stop_and_join(); }
    ServingThread(const ServingThread&) = delete;
    ServingThread& operator=(const ServingThread&) = delete;

    // The server remembers a stop that comes before serve() starts (serve() then returns at
    // once), so one stop is enough whenever it arrives; the thread would otherwise serve for
    // ever with the stop signals blocked.
    void stop_and_join();

private:
    LoopbackServer& server_;
    std::thread thread_;
};

}  // namespace dw
