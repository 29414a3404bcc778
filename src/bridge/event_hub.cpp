#include "bridge/event_hub.hpp"

#include <vector>

namespace dw {

EventHub::SinkId EventHub::attach(EventSink sink) {
    std::lock_guard lock(mutex_);
    SinkId id = next_++;
    sinks_.emplace(id, std::make_shared<EventSink>(std::move(sink)));
    return id;
}

void EventHub::detach(SinkId id) {
    std::lock_guard lock(mutex_);
    sinks_.erase(id);
}

void EventHub::emit_event(std::string_view name, const Json& payload) const {
    // Copy the sinks out so a sink that detaches (or is slow) never runs under the lock.
    std::vector<std::shared_ptr<EventSink>> sinks;
    {
        std::lock_guard lock(mutex_);
        sinks.reserve(sinks_.size());
        for (const auto& [id, sink] : sinks_) sinks.push_back(sink);
    }
    for (const auto& sink : sinks) {
        try {
            (*sink)(name, payload);
        } catch (...) {
            // A failed delivery is not the emitter's concern.
        }
    }
}

}  // namespace dw
