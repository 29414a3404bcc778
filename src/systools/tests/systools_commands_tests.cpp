// The five commands through the bridge, over the Linux sources and scratch folders.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/app_state.hpp"
#include "systools/systools_commands.hpp"
#include "testing/test_backend.hpp"

namespace dw {
namespace {

namespace stdfs = std::filesystem;

// A test back end whose system configuration folders and Flatpak installations are scratch ones.
struct Backend {
    // The test back end that carries the scratch folder, the fake environment and the command
    // bridge; every call goes through it.
    dw::testing::TestBackend b;
    stdfs::path autostart;
    Backend() {
        // Set in the back end's own environment, so system autostart entries come from b.dir/etc;
        // the listing test puts agent.desktop there and expects it as "Startup folder (all
        // users)".
        b.env.set("XDG_CONFIG_DIRS", (b.dir / "etc").string());
        // The Flatpak folders go into the real process environment with overwrite on, so they
        // replace any value already set and stay set after this Backend is gone.
        setenv("FLATPAK_USER_DIR", (b.dir / "flatpak-user").c_str(), 1);
        setenv("FLATPAK_SYSTEM_DIR", (b.dir / "flatpak-system").c_str(), 1);
        setenv("FLATPAK_CONFIG_DIR", (b.dir / "flatpak-config").c_str(), 1);
        // The user's autostart folder: files written under config/autostart are listed as "Startup
        // folder" and switched off into a .dustwick-disabled folder beneath it.
        autostart = b.dir / "config" / "autostart";
    }
    // Calls a command and reports a failed call as a non-fatal test failure that names the command
    // and its error; on failure it returns a null Json, so the test goes on to its next checks.
    Json ok(std::string_view name, Json args = Json::object()) {
        auto out = b.call(name, std::move(args));
        // The ternary reads error() only when the call failed, since a success has no error to
        // print.
        EXPECT_TRUE(out.has_value()) << name << ": " << (out ? "" : out.error());
        return out ? *out : Json();
    }
};

// Each case expects the exact error text: a value of the wrong type gives "invalid args `key` ...
// expected a type", and an absent key gives "missing required key".
TEST(SystoolsCommands, ArgumentErrors) {
    Backend s;
    const std::tuple<const char*, Json, const char*> cases[] = {
        {"set_startup_enabled", Json{{"id", "x"}, {"enabled", "yes"}},
         "invalid args `enabled` for command `set_startup_enabled`: invalid type: string \"yes\", expected a boolean"},
        {"set_startup_enabled", Json{{"enabled", true}}, "command set_startup_enabled missing required key id"},
        {"run_uninstaller", Json::object(), "command run_uninstaller missing required key command"},
        {"run_uninstaller", Json{{"command", 5}},
         "invalid args `command` for command `run_uninstaller`: invalid type: integer `5`, expected a string"},
    };
    for (const auto& [name, args, error] : cases) {
        auto out = s.b.call(name, args);
        // Stops at the first case that unexpectedly succeeds, before error() would be read from a
        // success.
        ASSERT_FALSE(out.has_value()) << name;
        EXPECT_EQ(out.error(), error);
    }
}

// run_uninstaller starts only an uninstall command the last listing returned; anything else is
// refused before any program is looked for.
TEST(SystoolsCommands, StartsOnlyAnUninstallerTheLastListingOffered) {
    Backend s;
    // The command a Flatpak listing would offer for the app org.example.App.
    const std::string listed = "flatpak uninstall --user -y --noninteractive org.example.App";
    auto run = [&](const std::string& command) { return s.b.call("run_uninstaller", Json{{"command", command}}); };
    const std::string refused(kUnlistedUninstallerText);
    // Before any listing the list of offered commands is empty, so even this command is refused.
    EXPECT_EQ(run(listed).error(), refused);  // nothing listed yet
    // Shell text and the empty string get the same refusal text as any other unlisted command.
    for (const char* unlisted : {"rm -rf ~", "/bin/sh -c 'id'", ""}) EXPECT_EQ(run(unlisted).error(), refused) << unlisted;

    // Sets the offered commands in the app state directly instead of listing real apps.
    s.b.app->state()->listed_uninstall_commands.set({listed});  // as a listing holding that app leaves it
    // Past the check: the test back end has no way to start programs, a plain failure.
    EXPECT_EQ(run(listed).error(), "Starting programs is not available in this version of Dustwick.");
    // The match is on the whole text: a trailing space makes it a different command.
    EXPECT_EQ(run(listed + " ").error(), refused);  // exactly as listed, nothing added

    // A new listing replaces the old one: this machine lists no app with that command.
    s.ok("list_apps");
    EXPECT_EQ(run(listed).error(), refused);
}

// A user entry and a system entry, listed together, then the user's one switched off and back on
// by id.
TEST(SystoolsCommands, ListsAndSwitchesStartupItems) {
    Backend s;
    s.b.dir.file_with("config/autostart/tool.desktop", "[Desktop Entry]\nName=Tool\nExec=tool --tray\n");
    s.b.dir.file_with("etc/autostart/agent.desktop", "[Desktop Entry]\nName=Agent\nExec=agent\n");
    const std::string tool = (s.autostart / "tool.desktop").string();
    // Where switching off moves the user's entry; the listing then gives this path as its id.
    const std::string aside = (s.autostart / ".dustwick-disabled" / "tool.desktop").string();

    Json listing = s.ok("list_startup_items");
    // The system entry Agent comes before the user's Tool, and only the system one is protected.
    EXPECT_EQ(listing.dump(),
              R"x({"items":[{"id":")x" + (s.b.dir / "etc/autostart/agent.desktop").string() +
                  R"x(","name":"Agent","path":")x" + (s.b.dir / "etc/autostart/agent.desktop").string() +
                  R"x(","source":"Startup folder (all users)","command":"agent","enabled":true,"protected":true},)x"
                  R"x({"id":")x" + tool + R"x(","name":"Tool","path":")x" + tool +
                  R"x(","source":"Startup folder","command":"tool --tray","enabled":true,"protected":false}],)x"
                  R"x("supported":true,"note":""})x");

    // Switching returns a null Json on success.
    EXPECT_EQ(s.ok("set_startup_enabled", Json{{"id", tool}, {"enabled", false}}), Json());
    // Agent stays first, so Tool is at index 1, now under its kept-aside path.
    EXPECT_EQ(s.ok("list_startup_items")["items"][1]["id"], aside);
    // The kept-aside path is the id that switches the entry back on, which moves the file to where
    // it was.
    EXPECT_EQ(s.ok("set_startup_enabled", Json{{"id", aside}, {"enabled", true}}), Json());
    EXPECT_TRUE(stdfs::exists(tool));

    // An id that is not a file in the user's startup folder is refused with the scope error.
    auto refused = s.b.call("set_startup_enabled", Json{{"id", "reg-machine:Foo"}, {"enabled", false}});
    EXPECT_EQ(refused.error(), "path outside allowed scope: reg-machine:Foo");
}

TEST(SystoolsCommands, ListsAppImagesAndCleansThemInTheAppsScope) {
    Backend s;
    // A 2048-byte AppImage under Applications and a small file under Library that is not an app.
    const auto appimage = s.b.dir.file("Applications/Tool.AppImage", 2048);
    const auto library = s.b.dir.file("Library/keep.txt", 10);
    // Only the AppImage is listed, and it is removable.
    Json listing = s.ok("list_apps");
    EXPECT_EQ(listing["supported"], true);
    EXPECT_EQ(listing["note"],
              "Flatpak applications are removed with Flatpak, AppImages by cleaning; system packages are left to the "
              "package manager.");
    ASSERT_EQ(listing["apps"].size(), 1u);
    EXPECT_EQ(listing["apps"][0]["path"], appimage.string());
    EXPECT_EQ(listing["apps"][0]["removable"], true);

    // Both paths go in one permanent clean in the apps scope.
    Json summary = s.ok("clean_files", Json{{"paths", Json::array({appimage.string(), library.string()})},
                                            {"mode", "permanent"},
                                            {"scope", "apps"}});
    EXPECT_EQ(summary["deletedCount"], 1);
    // One path deleted and one refused in the same call: the refused path does not stop the other.
    EXPECT_EQ(summary["failedCount"], 1);  // outside every folder the listing offers
    EXPECT_FALSE(stdfs::exists(appimage));
    EXPECT_TRUE(stdfs::exists(library));
}

TEST(SystoolsCommands, PrepareUninstallUndoesEverything) {
    Backend s;
    // An entry already switched off, so prepare_uninstall has something to restore.
    s.b.dir.file_with("config/autostart/.dustwick-disabled/tool.desktop", "Name=Tool\nExec=tool\n");
    Json settings = s.ok("get_settings");
    settings["launchAtLogin"] = true;
    // save_settings takes the whole settings object under newSettings; turning launchAtLogin on
    // registers Dustwick at login, as the next assertion checks.
    s.ok("save_settings", Json{{"newSettings", settings}});
    ASSERT_TRUE(stdfs::exists(s.b.settings_file()));
    ASSERT_TRUE(s.b.autostart.registered);

    // The summary names each restored entry and reports the settings as removed.
    EXPECT_EQ(s.ok("prepare_uninstall").dump(),
              R"({"restoredStartupItems":["Tool"],"settingsRemoved":true,)"
              R"("finishHint":"Quit Dustwick, then remove it with your software center or package manager."})");
    // The whole settings folder goes, not only the file inside it.
    EXPECT_FALSE(stdfs::exists(s.b.settings_file().parent_path()));
    EXPECT_FALSE(s.b.autostart.registered);
    EXPECT_TRUE(stdfs::exists(s.autostart / "tool.desktop"));
    EXPECT_FALSE(stdfs::exists(s.autostart / ".dustwick-disabled"));
}

}  // namespace
}  // namespace dw
