// Broadcast of named back-end events to every attached transport (the loopback event streams,
// the window's page). Safe from any thread; emitting with nobody attached drops the event.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "bridge/json.hpp"

namespace dw {

using EventSink = std::function<void(std::string_view name, const Json& payload)>;

class EventHub {
public:
    using SinkId = std::uint64_t;

    SinkId attach(EventSink sink);
    void detach(SinkId id);

    // Hands the event to each sink; a sink must not block for long (it queues).
    void emit_event(std::string_view name, const Json& payload) const;

private:
    mutable std::mutex mutex_;
    std::map<SinkId, std::shared_ptr<EventSink>> sinks_;
    SinkId next_ = 1;
};

}  // namespace dw
