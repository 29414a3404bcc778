// Stop requests for work in flight. Each accepted call gets a stop of its own, so a stop request
// reaches exactly the operations accepted before it, and no operation starting later can undo it.
//
//   OperationStop   one operation's stop: set once, read by polling at checkpoints
//   StopRegistry    the operations in flight: admit, stop_all, and the closing state of shutdown
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace dw {

using OperationStop = std::atomic<bool>;

class StopRegistry {
public:
    // A fresh stop, reachable by stop_all() while any copy of it lives; null once closing.
    std::shared_ptr<OperationStop> admit();
    // Asks every operation admitted so far to stop; later ones are not touched.
    void stop_all();
    // Shutdown has begun: stops everything admitted and refuses every admission from now on.
    void close();
    bool closing() const { return closing_.load(); }

private:
    std::mutex mutex_;
    std::vector<std::weak_ptr<OperationStop>> in_flight_;
    std::atomic<bool> closing_{false};
};

}  // namespace dw
