// What lets usage-event sends run, and what ends them when the program closes: sends are
// fire-and-forget, so exit drops those that have not started and gives those under way a short
// grace in all instead of their whole time-out.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace dw {

class UsageSendGate {
public:
    using Clock = std::chrono::steady_clock;

    // False once closing: a send that has not started is dropped.
    bool admits() const { return !closing_.load(std::memory_order_acquire); }
    // True once closing and the grace has run out: a send under way gives up.
    bool out_of_time() const {
        return closing_.load(std::memory_order_acquire) && Clock::now().time_since_epoch().count() >= deadline_.load();
    }
    // Starts the grace for the sends under way; later calls keep the first deadline.
    void close(std::chrono::milliseconds grace) {
        if (closing_.load(std::memory_order_acquire)) return;
        deadline_.store((Clock::now() + grace).time_since_epoch().count());
        closing_.store(true, std::memory_order_release);
    }

private:
    std::atomic<bool> closing_{false};
    std::atomic<Clock::rep> deadline_{0};
};

}  // namespace dw
