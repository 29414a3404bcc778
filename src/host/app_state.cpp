/*
 * Copies the sender out under the slot's lock, then sends; an empty slot sends nothing.
 */
#include "host/app_state.hpp"

namespace dw {

void send_usage_event(const AppState& state, std::string_view event_name, Json params) {
    auto sender = state.usage_events.get();
    if (!sender) return;
    send_usage_event(*sender, event_name, std::move(params));
}

}  // namespace dw
