#include <gtest/gtest.h>

#include "settings/settings.hpp"
#include "settings/settings_store.hpp"
#include "telemetry/usage_switch.hpp"
#include "testing/test_backend.hpp"

namespace dw {
namespace {

const char* kDefaultsFile =
    "{\n"
    "  \"scheduleEnabled\": false,\n"
    "  \"intervalHours\": 168,\n"
    "  \"thresholdBytes\": 2147483648,\n"
    "  \"launchAtLogin\": false,\n"
    "  \"minimiseToTray\": true,\n"
    "  \"defaultCleanMode\": \"trash\",\n"
    "  \"telemetryEnabled\": true,\n"
    "  \"autoCheckUpdates\": true\n"
    "}";

// A complete file whose values all differ from the defaults.
const char* kCustomFile =
    R"({"autoCheckUpdates": false, "scheduleEnabled": true, "intervalHours": 24, "thresholdBytes": 5,
        "launchAtLogin": true, "minimiseToTray": false, "defaultCleanMode": "permanent",
        "telemetryEnabled": false})";

Settings custom() {
    return {true, 24, 5, true, false, "permanent", false, false};
}

TEST(SettingsFile, DefaultsWriteTheExactBytes) { EXPECT_EQ(settings_file_text(Settings{}), kDefaultsFile); }

TEST(SettingsFile, ParsesStrictly) {
    EXPECT_EQ(*parse_settings_text(kDefaultsFile), Settings{});
    EXPECT_EQ(*parse_settings_text(kCustomFile), custom());
    std::string with_extra = std::string(kCustomFile);
    with_extra.insert(1, R"("future": {"a": [1, 2], "a": null}, )");
    EXPECT_EQ(*parse_settings_text(" \n\t" + with_extra + "\r\n "), custom());

    auto replace = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string base = kCustomFile;
    const std::string rejected[] = {
        "",
        "[]",
        "null",
        replace(base, R"("autoCheckUpdates": false, )", ""),  // a key missing
        replace(base, "24", "24.0"),
        replace(base, "24", "-1"),
        replace(base, "24", "1e2"),
        replace(base, "24", "18446744073709551616"),  // one above the unsigned range
        replace(base, "\"scheduleEnabled\": true", "\"scheduleEnabled\": \"true\""),
        replace(base, "\"permanent\"", "1"),
        replace(base, "\"thresholdBytes\": 5", "\"thresholdBytes\": 5, \"thresholdBytes\": 6"),
        "\xEF\xBB\xBF" + base,
        base + " x",
        base + base,
        replace(base, "permanent", "perm\xC3\x28"),  // invalid UTF-8
    };
    for (const auto& text : rejected) EXPECT_FALSE(parse_settings_text(text).has_value()) << text;
    EXPECT_EQ(*parse_settings_text(replace(base, "24", "18446744073709551615")),
              (Settings{true, 18446744073709551615ULL, 5, true, false, "permanent", false, false}));
}

TEST(SettingsStore, LoadFallsBackToDefaultsWithoutTouchingTheFile) {
    dw::testing::TempTree dir;
    FakeKnownFolders folders;
    folders.set(KnownFolder::RoamingAppData, dir.root());
    auto path = dir / "Dustwick" / "settings.json";

    EXPECT_EQ(load_settings(folders), Settings{});
    EXPECT_FALSE(std::filesystem::exists(path));

    dw::testing::write_file(path, R"({"scheduleEnabled": true})");
    EXPECT_EQ(load_settings(folders), Settings{});
    EXPECT_EQ(dw::testing::read_file(path), R"({"scheduleEnabled": true})");

    dw::testing::write_file(path, kCustomFile);
    EXPECT_EQ(load_settings(folders), custom());

    folders.unset(KnownFolder::RoamingAppData);
    EXPECT_EQ(load_settings(folders), Settings{});
    EXPECT_FALSE(settings_path(folders).has_value());
}

TEST(SettingsCommands, SaveThenGetRoundTrips) {
    dw::testing::TestBackend backend;
    auto got = backend.call("get_settings");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->dump(2), kDefaultsFile);
    EXPECT_FALSE(std::filesystem::exists(backend.settings_file()));

    Json record = settings_to_json(custom());
    record["defaultCleanMode"] = "shred";  // stored as given: the back end checks types only
    record["unknown"] = 1;
    auto saved = backend.call("save_settings", Json{{"newSettings", record}});
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->is_null());

    Settings expected = custom();
    expected.default_clean_mode = "shred";
    EXPECT_EQ(dw::testing::read_file(backend.settings_file()), settings_file_text(expected));
    EXPECT_EQ(backend.call("get_settings")->dump(), settings_to_json(expected).dump());
    EXPECT_FALSE(usage_events_enabled());
    EXPECT_TRUE(backend.autostart.registered);
    set_usage_events_enabled(true);

    // Leaves no temporary files beside the real one.
    int files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(backend.settings_file().parent_path())) ++files;
    EXPECT_EQ(files, 1);
}

TEST(SettingsCommands, RejectedSaveChangesNothing) {
    dw::testing::TestBackend backend;
    dw::testing::write_file(backend.settings_file(), kCustomFile);
    Json record = settings_to_json(Settings{});
    record.erase("thresholdBytes");
    auto out = backend.call("save_settings", Json{{"newSettings", record}});
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error(),
              "invalid args `newSettings` for command `save_settings`: missing field `thresholdBytes`");
    EXPECT_EQ(dw::testing::read_file(backend.settings_file()), kCustomFile);
    EXPECT_EQ(backend.autostart.calls, 0);

    record = settings_to_json(Settings{});
    record["intervalHours"] = -1;
    EXPECT_EQ(backend.call("save_settings", Json{{"newSettings", record}}).error(),
              "invalid args `newSettings` for command `save_settings`: invalid value: integer `-1`, expected u64");
    EXPECT_EQ(backend.call("save_settings", Json{{"newSettings", "x"}}).error(),
              "invalid args `newSettings` for command `save_settings`: invalid type: string \"x\", expected struct Settings");
    EXPECT_EQ(backend.call("save_settings").error(), "command save_settings missing required key newSettings");
}

TEST(SettingsCommands, SaveNeverFailsBecauseOfTheDisk) {
    dw::testing::TestBackend backend;
    Json record = settings_to_json(Settings{});
    // Twice without a registration to remove: both succeed.
    EXPECT_TRUE(backend.call("save_settings", Json{{"newSettings", record}}).has_value());
    EXPECT_TRUE(backend.call("save_settings", Json{{"newSettings", record}}).has_value());

    // The data folder's place is taken by a file, so the write fails; the switch still applies.
    std::filesystem::remove_all(backend.settings_file().parent_path());
    dw::testing::write_file(backend.settings_file().parent_path(), "not a folder");
    record["telemetryEnabled"] = false;
    EXPECT_TRUE(backend.call("save_settings", Json{{"newSettings", record}}).has_value());
    EXPECT_FALSE(usage_events_enabled());
    set_usage_events_enabled(true);

    // No data folder at all: nothing written, still null.
    backend.folders.unset(KnownFolder::RoamingAppData);
    EXPECT_TRUE(backend.call("save_settings", Json{{"newSettings", record}}).has_value());
}

}  // namespace
}  // namespace dw
