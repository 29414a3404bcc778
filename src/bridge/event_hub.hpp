// Broadcast of named back-end events to every attached transport (the loopback event streams,
// the window's page). Safe from any thread; emitting with nobody attached drops the event.
//
//   EventSink          what a transport attaches: called on the emitting thread
//   EventHub::attach   adds a sink
//   EventHub::detach   removes it and waits for deliveries to it already under way
//   EventHub::emit_event
#pragma once

#include <condition_variable>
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
    // Once this returns, the sink is never called again, so what it uses may be freed. Called
    // from inside the sink's own delivery, it waits only for the other threads' deliveries.
    void detach(SinkId id);

    // Hands the event to each sink; a sink must not block for long (it queues).
    void emit_event(std::string_view name, const Json& payload) const;

private:
    struct Slot {
        EventSink sink;
        bool attached = true;  // both under the hub's lock
        int deliveries = 0;
    };
    mutable std::mutex mutex_;
    mutable std::condition_variable delivered_;
    std::map<SinkId, std::shared_ptr<Slot>> sinks_;
    SinkId next_ = 1;
};

}  // namespace dw
