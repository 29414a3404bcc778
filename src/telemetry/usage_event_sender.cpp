/*
 * Turns one usage event into a collection POST and runs it on the task pool. build_usage_request
 * takes the measurement ID and secret from environment overrides or else the build's config. It
 * then adds the common parameters and serialises the body. send_usage_event checks the global
 * switch, builds the request and posts it. The shared gate then decides whether a queued send
 * still runs and when one under way is abandoned.
 */
#include "telemetry/usage_event_sender.hpp"

#include <chrono>

#include "telemetry/usage_switch.hpp"

#ifndef DUSTWICK_GA_MEASUREMENT_ID
// With these empty defaults and no environment overrides, build_usage_request returns nothing, so
// no event is ever sent.
#define DUSTWICK_GA_MEASUREMENT_ID ""
#endif
#ifndef DUSTWICK_GA_API_SECRET
#define DUSTWICK_GA_API_SECRET ""
#endif
#ifndef DUSTWICK_GA_HOST
#define DUSTWICK_GA_HOST ""
#endif
#ifndef DUSTWICK_VERSION
#define DUSTWICK_VERSION "0.0.0"
#endif

namespace dw {

UsageEventConfig built_in_usage_config() {
    return {DUSTWICK_GA_MEASUREMENT_ID, DUSTWICK_GA_API_SECRET, DUSTWICK_GA_HOST, DUSTWICK_VERSION};
}

std::optional<HttpRequest> build_usage_request(const UsageEventConfig& config, const Environment& env,
                                               std::string_view client_id, std::string_view event_name,
                                               Json params) {
    // An override that is set but empty falls back to the config value, as the tests check.
    std::string id = env.non_empty("DUSTWICK_GA_MEASUREMENT_ID").value_or(config.measurement_id);
    if (id.empty()) return std::nullopt;
    std::string secret = env.non_empty("DUSTWICK_GA_API_SECRET").value_or(config.api_secret);
    if (secret.empty()) return std::nullopt;

    // A params value that is not an object is replaced by an empty one. The two common parameters
    // then overwrite any caller values of the same names.
    if (!params.is_object()) params = Json::object();
    params["source"] = "desktop_app";
    params["app_version"] = config.app_version;

    // The unordered JSON type keeps its members sorted by byte order of their names, which is
    // the member order the collection endpoint's request format fixes for every object.
    nlohmann::json event = {{"name", std::string(event_name)}, {"params", nlohmann::json::parse(params.dump())}};
    nlohmann::json body = {{"client_id", std::string(client_id)},
                           {"events", nlohmann::json::array({event})},
                           {"non_personalized_ads", true}};

    HttpRequest request;
    request.method = "POST";
    request.url = config.collection_host + "/mp/collect?measurement_id=" + id + "&api_secret=" + secret;
    request.headers = {"Content-Type: application/json"};
    request.body = body.dump();
    request.timeout = std::chrono::seconds(5);
    return request;
}

void send_usage_event(const UsageEventSender& sender, std::string_view event_name, Json params) {
    if (!usage_events_enabled()) return;
    auto request = build_usage_request(sender.config_, *sender.env_, sender.client_id_, event_name, std::move(params));
    if (!request) return;
    // The gate is held by shared pointer, so the request and the queued task keep it alive after
    // the sender is gone.
    request->abandon = [gate = sender.gate_] { return gate->out_of_time(); };
    sender.pool_->post([http = sender.http_, gate = sender.gate_, request = std::move(*request)] {
        // The send's outcome is discarded. A task reached after the gate has closed sends nothing.
        if (gate->admits()) (void)http->send(request);
    });
}

}  // namespace dw
