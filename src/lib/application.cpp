#include "lib/application.hpp"

#include "lib/commands.hpp"
#include "platform/atomic_file.hpp"
#include "platform/random.hpp"
#include "settings/settings_store.hpp"
#include "telemetry/usage_switch.hpp"

namespace dw {
namespace {

constexpr std::chrono::milliseconds kUsageSendGraceAtExit{1000};
// A save takes a moment; a temporary file this old belongs to a save that was killed, not to
// one that another copy of the program is making now.
constexpr std::chrono::minutes kStaleTemporaryAge{10};

}  // namespace

std::string_view platform_os_name() {
#ifdef _WIN32
    return "windows";
#else
    return "linux";
#endif
}

Application::Application(UiDispatcher& ui, Services services, std::size_t pool_threads)
    : services_(services), pool_(pool_threads), bridge_(ui, pool_, blocking_) {}

Application::~Application() { shutdown(); }

void Application::register_commands() { register_all_commands(bridge_); }

Expected<void, std::string> Application::run_setup(UsageEventConfig usage_config) {
    auto state = std::make_unique<AppState>();
    state->http = std::make_shared<const HttpClient>();

    if (auto dir = app_data_dir(*services_.folders)) (void)remove_stale_temporaries(*dir, kStaleTemporaryAge);

    // A settings file that exists but cannot be read gives usage events off (see
    // read_settings_file): they stay off until the user saves the settings.
    Settings settings = load_settings(*services_.folders);
    set_usage_events_enabled(settings.telemetry_enabled);

    auto id = random_hex(16);
    if (!id) return fail("could not read the system's random source: " + id.error());
    client_id_ = *id;
    UsageEventSender sender(state->http, client_id_, pool_, std::move(usage_config), *services_.environment,
                            usage_gate_);
    send_usage_event(sender, "app_started", Json{{"os", std::string(platform_os_name())}});
    state->usage_events.set(std::move(sender));

    state_ = std::move(state);
    context_ = std::make_unique<CommandContext>(
        CommandContext{*state_, events_, services_, pool_, &state_->operations, nullptr});
    bridge_.set_context(context_.get());
    return {};
}

void Application::request_stop() {
    if (state_) state_->operations.close();
}

void Application::shutdown() {
    if (shut_down_) return;
    shut_down_ = true;
    request_stop();
    // Usage events are fire-and-forget: at exit they may not hold the program up for their
    // whole time-out (five seconds each on a dead network).
    usage_gate_->close(kUsageSendGraceAtExit);
    // The pool first: a handler under way may still hand its work to the runner, which must
    // then be there to run it (stopped) and answer; queued calls are refused as they come up.
    pool_.stop();
    blocking_.join_all();
}

}  // namespace dw
