// A whole back end for tests: fake platform services rooted in a scratch folder, a UI thread of
// its own, and calls answered synchronously.
//
//   call_sync     one call through a bridge, waiting for its reply
//   TestBackend   Application over fakes, set up as a shell sets it up
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "bridge/command_bridge.hpp"
#include "bridge/task_pool.hpp"
#include "lib/application.hpp"
#include "platform/fake/fake_autostart.hpp"
#include "platform/fake/fake_environment.hpp"
#include "platform/fake/fake_known_folders.hpp"
#include "platform/fake/fake_link_opener.hpp"
#include "platform/fake/fake_update_installer.hpp"
#include "testing/temp_tree.hpp"

namespace dw::testing {

inline CommandOutcome call_sync(CommandBridge& bridge, std::string_view name, Json args = Json::object(),
                                std::chrono::seconds timeout = std::chrono::seconds(30)) {
    auto promise = std::make_shared<std::promise<CommandOutcome>>();
    auto future = promise->get_future();
    bridge.call(name, std::move(args), [promise](CommandOutcome o) { promise->set_value(std::move(o)); });
    if (future.wait_for(timeout) != std::future_status::ready) return fail(std::string("test: no reply in time"));
    return future.get();
}

// A complete back end over fake platform services rooted in a scratch folder.
struct TestBackend {
    TempTree dir;
    FakeEnvironment env;
    FakeKnownFolders folders;
    FakeAutostart autostart;
    FakeLinkOpener links;
    FakeUpdateInstaller installer;
    JobQueueThread ui_thread;
    JobQueueDispatcher ui{ui_thread};
    std::unique_ptr<Application> app;

    // `settings_text`, when given, is the settings file found at start-up; `before_start` is
    // given the data folder to leave more there.
    explicit TestBackend(UsageEventConfig usage = {}, std::string settings_text = {},
                         const std::function<void(const std::filesystem::path&)>& before_start = {}) {
        if (!settings_text.empty()) write_file(dir / "config" / "Dustwick" / "settings.json", settings_text);
        if (before_start) before_start(dir / "config" / "Dustwick");
        folders.set(KnownFolder::RoamingAppData, dir / "config");
        folders.set(KnownFolder::Profile, dir.root());
        folders.set_temp(dir / "tmp");
        Services services;
        services.environment = &env;
        services.folders = &folders;
        services.autostart = &autostart;
        services.links = &links;
        services.installer = &installer;
        app = std::make_unique<Application>(ui, services);
        app->register_commands();
        std::promise<void> done;
        ui.post([&] {
            (void)app->run_setup(usage);
            done.set_value();
        });
        done.get_future().wait();
    }
    ~TestBackend() {
        app->shutdown();
        ui_thread.stop();
    }

    CommandOutcome call(std::string_view name, Json args = Json::object()) {
        return call_sync(app->bridge(), name, std::move(args));
    }
    std::filesystem::path settings_file() const { return dir / "config" / "Dustwick" / "settings.json"; }
};

}  // namespace dw::testing
