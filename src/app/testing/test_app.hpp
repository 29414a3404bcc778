// The whole back end for tests of the program as a shell runs it: Application over fake
// services, with the full command table and start-up's steps.
//
//   TestApp   Application over fakes, set up as a shell sets it up
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/application.hpp"
#include "testing/call_sync.hpp"
#include "testing/fake_system.hpp"

namespace dw::testing {

struct TestApp : FakeSystem {
    std::unique_ptr<Application> app;

    // `settings_text`, when given, is the settings file found at start-up; `before_start` is
    // given the data folder to leave more there.
    explicit TestApp(UsageEventConfig usage = {}, std::string settings_text = {},
                     const std::function<void(const std::filesystem::path&)>& before_start = {})
        : FakeSystem(std::move(settings_text), before_start) {
        app = std::make_unique<Application>(ui, services());
        app->register_commands();
        on_ui_thread([&] { (void)app->run_setup(std::move(usage)); });
    }
    ~TestApp() {
        app->shutdown();
        ui_thread.stop();
    }

    CommandOutcome call(std::string_view name, Json args = Json::object()) {
        return call_sync(app->bridge(), name, std::move(args));
    }
};

}  // namespace dw::testing
