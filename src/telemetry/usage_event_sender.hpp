// Anonymous usage events, fire-and-forget.
//
//   UsageEventConfig        measurement ID, API secret and collection host (build settings)
//   build_usage_request     the exact request for one event, or nothing when it must be dropped
//   UsageEventSender        the per-run handle: client id, HTTP client, pool, the gate closed at exit
//   send_usage_event        the only way to send one
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/json.hpp"
#include "bridge/task_pool.hpp"
#include "net/http_client.hpp"
#include "platform/environment.hpp"
#include "telemetry/usage_send_gate.hpp"

namespace dw {

struct UsageEventConfig {
    std::string measurement_id;
    std::string api_secret;
    std::string collection_host;  // scheme and host, no trailing slash
    std::string app_version;
};

// The values this build was configured with.
UsageEventConfig built_in_usage_config();

// Applies the environment overrides (read now), adds the common parameters and builds the
// POST. Nothing when the measurement ID or the API secret is empty.
std::optional<HttpRequest> build_usage_request(const UsageEventConfig& config, const Environment& env,
                                               std::string_view client_id, std::string_view event_name,
                                               Json params);

class UsageEventSender {
public:
    // `gate` (shared by every copy of the sender) is closed by whoever ends the program.
    UsageEventSender(std::shared_ptr<const HttpClient> http, std::string client_id, TaskPool& pool,
                     UsageEventConfig config, const Environment& env,
                     std::shared_ptr<UsageSendGate> gate = std::make_shared<UsageSendGate>())
        : http_(std::move(http)), client_id_(std::move(client_id)), pool_(&pool), config_(std::move(config)),
          env_(&env), gate_(std::move(gate)) {}

    const std::string& client_id() const { return client_id_; }

private:
    friend void send_usage_event(const UsageEventSender& sender, std::string_view event_name, Json params);
    std::shared_ptr<const HttpClient> http_;
    std::string client_id_;
    TaskPool* pool_;
    UsageEventConfig config_;
    const Environment* env_;
    std::shared_ptr<UsageSendGate> gate_;
};

// Returns at once; the POST runs on the task pool and its outcome is ignored. Once the gate is
// closed, a POST that has not started is dropped and one under way ends when the grace is out.
void send_usage_event(const UsageEventSender& sender, std::string_view event_name, Json params);

}  // namespace dw
