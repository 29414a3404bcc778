#include "app/application.hpp"

#include "app/commands.hpp"
#include "platform/atomic_file.hpp"
#include "platform/random.hpp"
#include "settings/settings_store.hpp"
#include "telemetry/usage_switch.hpp"

namespace dw {
namespace {

// A save takes a moment; a temporary file this old belongs to a save that was killed, not to
// one that another copy of the program is making now.
constexpr std::chrono::minutes kStaleTemporaryAge{10};

}  // namespace

Application::Application(UiDispatcher& ui, Services services, std::size_t pool_threads)
    : host_(ui, services, pool_threads) {}

Application::~Application() { shutdown(); }

void Application::register_commands() { register_all_commands(host_.bridge()); }

Expected<void, std::string> Application::run_setup(UsageEventConfig usage_config) {
    const Services& services = host_.services();
    if (auto dir = app_data_dir(*services.folders)) (void)remove_stale_temporaries(*dir, kStaleTemporaryAge);

    // A settings file that exists but cannot be read gives usage events off (see
    // read_settings_file): they stay off until the user saves the settings.
    Settings settings = load_settings(*services.folders);
    set_usage_events_enabled(settings.telemetry_enabled);

    auto id = random_hex(16);
    if (!id) return fail("could not read the system's random source: " + id.error());
    host_.start(*id, std::move(usage_config));
    return {};
}

}  // namespace dw
