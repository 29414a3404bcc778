#include "bridge/event_hub.hpp"

#include <vector>

namespace dw {
namespace {

// The slots this thread is delivering to right now (a sink may emit or detach from inside).
thread_local std::vector<const void*> delivering_here;

int deliveries_on_this_thread(const void* slot) {
    int n = 0;
    for (const void* s : delivering_here) n += s == slot;
    return n;
}

}  // namespace

EventHub::SinkId EventHub::attach(EventSink sink) {
    std::lock_guard lock(mutex_);
    SinkId id = next_++;
    sinks_.emplace(id, std::make_shared<Slot>(Slot{std::move(sink)}));
    return id;
}

void EventHub::detach(SinkId id) {
    std::unique_lock lock(mutex_);
    auto it = sinks_.find(id);
    if (it == sinks_.end()) return;
    std::shared_ptr<Slot> slot = it->second;
    sinks_.erase(it);
    slot->attached = false;
    // The caller frees what the sink uses right after this returns.
    const int own = deliveries_on_this_thread(slot.get());
    delivered_.wait(lock, [&] { return slot->deliveries <= own; });
}

void EventHub::emit_event(std::string_view name, const Json& payload) const {
    // Copy the sinks out so a sink that detaches (or is slow) never runs under the lock.
    std::vector<std::shared_ptr<Slot>> slots;
    {
        std::lock_guard lock(mutex_);
        slots.reserve(sinks_.size());
        for (const auto& [id, slot] : sinks_) slots.push_back(slot);
    }
    for (const auto& slot : slots) {
        {
            // One detached since the copy is skipped: its owner may be freeing what it uses.
            std::lock_guard lock(mutex_);
            if (!slot->attached) continue;
            ++slot->deliveries;
        }
        delivering_here.push_back(slot.get());
        try {
            slot->sink(name, payload);
        } catch (...) {
            // A failed delivery is not the emitter's concern.
        }
        delivering_here.pop_back();
        {
            std::lock_guard lock(mutex_);
            --slot->deliveries;
        }
        delivered_.notify_all();
    }
}

}  // namespace dw
