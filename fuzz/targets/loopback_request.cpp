// The loopback server's handling of one connection's bytes: request lines, headers, bodies,
// the Host, Origin and token rules, calls and event streams. The back end behind it holds only
// the settings commands over a scratch folder, so whatever the fuzzer finds to call cannot touch
// the machine's files. Its seeds carry the token, so calls get past the door.
#include <cstdint>
#include <future>
#include <memory>

#include "app/application.hpp"
#include "bridge/task_pool.hpp"
#include "fuzz_check.hpp"
#include "platform/fake/fake_environment.hpp"
#include "platform/fake/fake_known_folders.hpp"
#include "settings/settings_commands.hpp"
#include "shell/web/loopback_server.hpp"
#include "testing/temp_tree.hpp"

namespace {

constexpr int kPort = 41234;
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

struct Backend {
    dw::testing::TempTree dir;
    dw::FakeEnvironment env;
    dw::FakeKnownFolders folders;
    dw::JobQueueThread ui_thread;
    dw::JobQueueDispatcher ui{ui_thread};
    std::unique_ptr<dw::Application> app;
    std::unique_ptr<dw::LoopbackServer> server;

    Backend() {
        folders.set(dw::KnownFolder::RoamingAppData, dir / "config");
        folders.set(dw::KnownFolder::Profile, dir.root());
        folders.set_temp(dir / "tmp");
        dw::Services services;
        services.environment = &env;
        services.folders = &folders;
        app = std::make_unique<dw::Application>(ui, services, 1);
        dw::register_settings_commands(app->bridge());
        std::promise<void> done;
        ui.post([&] {
            (void)app->run_setup(dw::UsageEventConfig{});
            done.set_value();
        });
        done.get_future().wait();
        server = std::make_unique<dw::LoopbackServer>(*app, kToken);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Backend* backend = new Backend();  // lives for the whole run
    std::string out = backend->server->answer_connection(dw::fuzz::as_text(data, size), kPort);
    dw::fuzz::check(out.empty() || out.rfind("HTTP/1.1 ", 0) == 0, "every answer is an HTTP response");
    return 0;
}
