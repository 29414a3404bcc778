// Pacing of progress events: at most one per 80 ms, the first at once.
#pragma once

#include <chrono>

namespace dw {

class ProgressPacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::nanoseconds kInterval = std::chrono::milliseconds(80);

    // The last emission is put one second in the past so the first report goes out at once.
    explicit ProgressPacer(Clock::time_point now = Clock::now()) : last_(now - std::chrono::seconds(1)) {}

    // True when a report may be emitted now; the instant is then recorded.
    bool ready(Clock::time_point now = Clock::now()) {
        if (now - last_ < kInterval) return false;
        last_ = now;
        return true;
    }

private:
    Clock::time_point last_;
};

}  // namespace dw
