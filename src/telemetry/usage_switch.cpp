/*
 * Keeps the usage-event switch in one atomic flag, which is on until set otherwise.
 */
#include "telemetry/usage_switch.hpp"

#include <atomic>

namespace dw {
namespace {
std::atomic<bool> g_enabled{true};
}

void set_usage_events_enabled(bool enabled) { g_enabled.store(enabled); }
bool usage_events_enabled() { return g_enabled.load(); }

}  // namespace dw
