// The process-wide switch for usage events, set from the settings at start-up and on each save.
#pragma once

namespace dw {

void set_usage_events_enabled(bool enabled);
bool usage_events_enabled();

}  // namespace dw
