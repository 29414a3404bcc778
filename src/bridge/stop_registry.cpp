#include "bridge/stop_registry.hpp"

#include <algorithm>

namespace dw {

std::shared_ptr<OperationStop> StopRegistry::admit() {
    std::lock_guard lock(mutex_);
    // Checked under the lock, so close() never misses an operation admitted beside it.
    if (closing_.load()) return nullptr;
    std::erase_if(in_flight_, [](const auto& weak) { return weak.expired(); });
    auto stop = std::make_shared<OperationStop>(false);
    in_flight_.push_back(stop);
    return stop;
}

void StopRegistry::stop_all() {
    std::lock_guard lock(mutex_);
    for (const auto& weak : in_flight_)
        if (auto stop = weak.lock()) stop->store(true);
}

void StopRegistry::close() {
    {
        std::lock_guard lock(mutex_);
        closing_.store(true);
    }
    stop_all();
}

}  // namespace dw
