// What start-up makes of the settings file: the values it can read, and the usage-event switch.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/testing/test_app.hpp"
#include "settings/settings.hpp"
#include "telemetry/usage_switch.hpp"
#include "testing/local_http_server.hpp"

namespace dw {
namespace {
namespace stdfs = std::filesystem;

// What start-up makes of the file: values that can be read are kept, and a file that does not
// clearly say yes never turns usage events back on.
TEST(SettingsAtStartUp, KeepsWhatTheFileSays) {
    {
        // An older version's file, without a key added since: the user's choices stay.
        dw::testing::TestApp backend({}, R"({"scheduleEnabled": true, "intervalHours": 24, "thresholdBytes": 5,
            "launchAtLogin": true, "minimiseToTray": false, "defaultCleanMode": "permanent",
            "telemetryEnabled": false})");
        EXPECT_FALSE(usage_events_enabled());
        auto got = backend.call("get_settings");
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ((*got)["launchAtLogin"], true);
        EXPECT_EQ((*got)["autoCheckUpdates"], true);
    }
    {
        dw::testing::TestApp backend({}, "{\"telemetryEnabled\": false, \"scheduleEnabled\": tru");
        EXPECT_FALSE(usage_events_enabled());
        EXPECT_EQ((*backend.call("get_settings"))["telemetryEnabled"], false);

        // Until the user saves: then what they chose applies, and the old file is kept aside.
        Json record = settings_to_json(Settings{});
        EXPECT_TRUE(backend.call("save_settings", Json{{"newSettings", record}}).has_value());
        EXPECT_TRUE(usage_events_enabled());
        int kept_aside = 0;
        for (const auto& e : stdfs::directory_iterator(backend.settings_file().parent_path()))
            kept_aside += e.path().filename().string().starts_with("settings.json.broken-");
        EXPECT_EQ(kept_aside, 1);
    }
    {
        dw::testing::TestApp backend;  // no file: the defaults, usage events on
        EXPECT_TRUE(usage_events_enabled());
    }
}

TEST(SettingsAtStartUp, UsageEventsSwitchedOffSendNothing) {
    dw::testing::LocalHttpServer server;
    const UsageEventConfig config{"G-ABCDEF1234", "secret", server.base_url(), "0.1.8"};
    Settings off;
    off.telemetry_enabled = false;
    dw::testing::TestApp backend(config, settings_file_text(off));
    EXPECT_FALSE(usage_events_enabled());

    // Switching on again lets the next event through; it is the only one that arrives.
    set_usage_events_enabled(true);
    send_usage_event(*backend.app->state(), "after", Json::object());
    auto got = server.wait_for(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].body.find("\"name\":\"after\""), std::string::npos);
}

}  // namespace
}  // namespace dw
