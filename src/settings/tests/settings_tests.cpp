/*
 * Tests the settings file under two readers and the commands built on them. parse_settings_text is
 * strict: the text must be one JSON object with every known key exactly once and of its exact
 * type. load_settings is lenient and reads each key on its own, and once a file exists it keeps
 * usage events off unless the file turns them on. Store tests point a FakeKnownFolders roaming
 * folder at their own TempTree. Command tests that switch the process-wide usage switch off switch
 * it back on before they end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "settings/settings.hpp"
#include "settings/settings_store.hpp"
#include "telemetry/usage_switch.hpp"
#include "testing/test_backend.hpp"

namespace dw {
namespace {

// settings_file_text(Settings{}) must give exactly these bytes, with the two-space indent, this
// key order and no final newline. get_settings' reply dumped with indent 2 is held to the same
// text.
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

// Written in Settings' field order, which follows kDefaultsFile's key order, with each value taken
// from kCustomFile.
Settings custom() {
    return {true, 24, 5, true, false, "permanent", false, false};
}

// The expected load for a file that exists but does not say usage events are on.
Settings usage_off(Settings s) {
    s.telemetry_enabled = false;
    return s;
}

// Replaces only the first match, and each `from` used here occurs once; for example "24" appears
// only as intervalHours' value in kCustomFile. If `from` is absent, find returns npos and
// std::string::replace throws std::out_of_range.
std::string replace(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// The files beside "settings.json" whose names start with `prefix`.
std::vector<std::filesystem::path> files_beside(const std::filesystem::path& file, const std::string& prefix) {
    std::vector<std::filesystem::path> out;
    // directory_iterator gives no set order, so callers only count the matches or read the single
    // one.
    for (const auto& e : std::filesystem::directory_iterator(file.parent_path()))
        if (e.path().filename().string().starts_with(prefix)) out.push_back(e.path());
    return out;
}

TEST(SettingsFile, DefaultsWriteTheExactBytes) { EXPECT_EQ(settings_file_text(Settings{}), kDefaultsFile); }

TEST(SettingsFile, ParsesStrictly) {
    EXPECT_EQ(*parse_settings_text(kDefaultsFile), Settings{});
    EXPECT_EQ(*parse_settings_text(kCustomFile), custom());
    std::string with_extra = std::string(kCustomFile);
    // Inserted just after the opening brace. An unknown key is skipped whatever it holds, even an
    // object that repeats its own key "a".
    with_extra.insert(1, R"("future": {"a": [1, 2], "a": null}, )");
    EXPECT_EQ(*parse_settings_text(" \n\t" + with_extra + "\r\n "), custom());

    const std::string base = kCustomFile;
    // The strict parse refuses each case. The whole text must be one valid UTF-8 object with
    // nothing before or after it. Every known key must appear once, both numbers must be
    // non-negative integers with no fraction or exponent, the flags must be booleans and the mode
    // must be a string.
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
    // The upper bound 18446744073709551615 itself still parses, so the limit sits exactly at the
    // unsigned 64-bit maximum.
    EXPECT_EQ(*parse_settings_text(replace(base, "24", "18446744073709551615")),
              (Settings{true, 18446744073709551615ULL, 5, true, false, "permanent", false, false}));
}

TEST(SettingsStore, LoadFallsBackToDefaultsWithoutTouchingTheFile) {
    dw::testing::TempTree dir;
    FakeKnownFolders folders;
    folders.set(KnownFolder::RoamingAppData, dir.root());
    auto path = dir / "Dustwick" / "settings.json";

    // With no file, the load gives the defaults with usage events on and creates nothing.
    EXPECT_EQ(load_settings(folders), Settings{});
    EXPECT_FALSE(std::filesystem::exists(path));

    dw::testing::write_file(path, "not JSON");
    // An unreadable file gives the defaults with usage events off and is left byte for byte.
    EXPECT_EQ(load_settings(folders), usage_off(Settings{}));
    EXPECT_EQ(dw::testing::read_file(path), "not JSON");

    dw::testing::write_file(path, kCustomFile);
    EXPECT_EQ(load_settings(folders), custom());

    // With no roaming folder there is no path at all, and as with a missing file the defaults keep
    // usage events on.
    folders.unset(KnownFolder::RoamingAppData);
    EXPECT_EQ(load_settings(folders), Settings{});
    EXPECT_FALSE(settings_path(folders).has_value());
}

// An older version's file, a hand edit, a value of the wrong type: each costs only its own key.
TEST(SettingsStore, ReadsEachKeyOnItsOwn) {
    dw::testing::TempTree dir;
    FakeKnownFolders folders;
    folders.set(KnownFolder::RoamingAppData, dir.root());
    const auto path = dir / "Dustwick" / "settings.json";
    const std::string base = kCustomFile;
    // `s` is taken by value, so the lambda returns a changed copy and custom() and Settings{} stay
    // as they were.
    auto with = [](Settings s, auto change) {
        change(s);
        return s;
    };
    // Each case loses only the keys it breaks, and each of those takes its default. For example,
    // thresholdBytes given as both 5 and 6 reads as kDefaultsFile's 2147483648. Unlike the strict
    // parse, this load skips a byte-order mark.
    const std::pair<std::string, Settings> cases[] = {
        {replace(base, R"("autoCheckUpdates": false, )", ""), with(custom(), [](Settings& s) { s.auto_check_updates = true; })},
        {replace(base, "24", "24.0"), with(custom(), [](Settings& s) { s.interval_hours = 168; })},
        {replace(base, "24", "-1"), with(custom(), [](Settings& s) { s.interval_hours = 168; })},
        {replace(base, "\"scheduleEnabled\": true", "\"scheduleEnabled\": \"true\""),
         with(custom(), [](Settings& s) { s.schedule_enabled = false; })},
        {replace(base, "\"permanent\"", "null"), with(custom(), [](Settings& s) { s.default_clean_mode = "trash"; })},
        // Given twice: which of the two the user meant is not ours to guess.
        {replace(base, "\"thresholdBytes\": 5", "\"thresholdBytes\": 5, \"thresholdBytes\": 6"),
         with(custom(), [](Settings& s) { s.threshold_bytes = 2147483648ULL; })},
        {"\xEF\xBB\xBF" + base, custom()},  // an editor's byte-order mark
        {R"({"launchAtLogin": true, "telemetryEnabled": true, "later": [1]})",
         with(Settings{}, [](Settings& s) { s.launch_at_login = true; })},
        // Usage events are on only where the file says so.
        {R"({"launchAtLogin": true})", with(usage_off(Settings{}), [](Settings& s) { s.launch_at_login = true; })},
        {replace(replace(base, "\"telemetryEnabled\": false", "\"telemetryEnabled\": \"no\""), "24", "\"24\""),
         with(usage_off(custom()), [](Settings& s) { s.interval_hours = 168; })},
        {"{}", usage_off(Settings{})},
    };
    // The file must still hold the written text after each load, so loading never rewrites a
    // partly read file.
    for (const auto& [text, expected] : cases) {
        dw::testing::write_file(path, text);
        EXPECT_EQ(load_settings(folders), expected) << text;
        EXPECT_EQ(dw::testing::read_file(path), text);
    }

    // `unread` names the key that was present but could not be taken, and `is_object` separates an
    // object from any other JSON value.
    auto reading = read_settings_text(replace(base, "24", "24.0"));
    EXPECT_TRUE(reading.is_object);
    EXPECT_EQ(reading.unread, std::vector<std::string_view>{"intervalHours"});
    EXPECT_FALSE(read_settings_text("[]").is_object);
}

// A file we cannot read at all is the user's: it keeps usage events off, and the next save
// puts it aside instead of over it.
TEST(SettingsStore, DamagedFileIsKeptAsideBySave) {
    // Each case gets a fresh folder, so exactly one file is put aside per text.
    const std::string damaged[] = {"not JSON", "", "[1, 2]", "{\"scheduleEnabled\": true, \"interv", "null"};
    for (const auto& text : damaged) {
        dw::testing::TempTree dir;
        FakeKnownFolders folders;
        folders.set(KnownFolder::RoamingAppData, dir.root());
        const auto path = dir / "Dustwick" / "settings.json";
        dw::testing::write_file(path, text);
        EXPECT_EQ(load_settings(folders), usage_off(Settings{})) << text;

        ASSERT_TRUE(store_settings(folders, custom()));
        EXPECT_EQ(dw::testing::read_file(path), settings_file_text(custom()));
        auto aside = files_beside(path, "settings.json.broken-");
        ASSERT_EQ(aside.size(), 1u) << text;
        EXPECT_EQ(dw::testing::read_file(aside[0]), text);

        // A readable file is simply replaced.
        ASSERT_TRUE(store_settings(folders, Settings{}));
        EXPECT_EQ(files_beside(path, "settings.json.broken-").size(), 1u);
    }

    // There but unreadable (here: a folder in its place): the same.
    dw::testing::TempTree dir;
    FakeKnownFolders folders;
    folders.set(KnownFolder::RoamingAppData, dir.root());
    // A directory stands where the settings file belongs, so load cannot read it and save must
    // move the whole directory aside.
    const auto path = dir.folder("Dustwick/settings.json");
    dw::testing::write_file(path / "inside", "kept");
    EXPECT_EQ(load_settings(folders), usage_off(Settings{}));
    ASSERT_TRUE(store_settings(folders, custom()));
    EXPECT_EQ(load_settings(folders), custom());
    // files_beside lists the parent of `path`, where the moved directory now lies under the
    // broken- prefix with its contents.
    auto aside = files_beside(path, "settings.json.broken-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(dw::testing::read_file(aside[0] / "inside"), "kept");
}

TEST(SettingsCommands, SaveThenGetRoundTrips) {
    dw::testing::TestBackend backend;
    // With no file, get_settings answers with the defaults and leaves the disk alone.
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
    // custom() has telemetry_enabled false and launch_at_login true, so the save turns usage
    // events off and registers autostart. The switch is turned back on because it outlives this
    // test.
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
    // A missing field fails the whole call before anything is written, and autostart is never
    // called.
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
    // The usage switch follows the record even though nothing was stored, and it is reset for
    // later tests.
    EXPECT_FALSE(usage_events_enabled());
    set_usage_events_enabled(true);

    // No data folder at all: nothing written, still null.
    backend.folders.unset(KnownFolder::RoamingAppData);
    EXPECT_TRUE(backend.call("save_settings", Json{{"newSettings", record}}).has_value());
}

}  // namespace
}  // namespace dw
