// A back end for one folder's tests: the command host over fake services, serving the commands
// that folder's test program names, and calls answered synchronously. The whole program's back
// end (start-up, the full command table) is the app's: app/testing/test_app.hpp.
//
//   register_commands_under_test   the commands a test program's back end serves
//   TestBackend                    CommandHost over fakes, started as start-up starts it
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/command_host.hpp"
#include "testing/call_sync.hpp"
#include "testing/fake_system.hpp"

namespace dw::testing {

// Defined once by each test program that uses TestBackend (its folder's
// commands_under_test.cpp), so a folder's tests reach its own commands and those below it, never
// the command table above them.
void register_commands_under_test(CommandBridge& bridge);

struct TestBackend : FakeSystem {
    std::unique_ptr<CommandHost> app;

    // `usage` is where this run's usage events go; the default sends none.
    explicit TestBackend(UsageEventConfig usage = {}) {
        app = std::make_unique<CommandHost>(ui, services());
        register_commands_under_test(app->bridge());
        on_ui_thread([&] { app->start("0123456789abcdef0123456789abcdef", std::move(usage)); });
    }
    ~TestBackend() {
        app->shutdown();
        ui_thread.stop();
    }

    CommandOutcome call(std::string_view name, Json args = Json::object()) {
        return call_sync(app->bridge(), name, std::move(args));
    }
};

}  // namespace dw::testing
