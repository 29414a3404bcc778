/*
 * Checks prepare_uninstall against a scratch Windows-style profile. It puts back startup items
 * that were switched off, asks the autostart to unregister, deletes the data folder, and returns a
 * RemovalSummary whose JSON form is also checked. Switched-off shortcuts wait in a
 * .dustwick-disabled folder inside a real Startup folder on disk, and switched-off Run values wait
 * under kKept in a FakeRegistry. The Machine fixture wires these together; each test fills it in,
 * calls run(), then inspects files, registry and summary.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/fake/fake_autostart.hpp"
#include "platform/fake/fake_known_folders.hpp"
#include "platform/fake/fake_registry.hpp"
#include "systools/prepare_uninstall.hpp"
#include "systools/windows/registry_rules.hpp"
#include "systools/windows/registry_startup.hpp"
#include "systools/windows/startup_approved.hpp"
#include "testing/temp_tree.hpp"

namespace dw {
namespace {

namespace stdfs = std::filesystem;
constexpr auto kUser = RegistryHive::CurrentUser;
const std::u16string kRun = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
// Where switched-off Run values are kept, as the restore test shows by finding them back under
// kRun.
const std::u16string kKept = u"SOFTWARE\\Dustwick\\DisabledStartup";

// Whole file as a string, or empty when it cannot be opened.
std::string read(const stdfs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The Windows sources over a scratch roaming folder, with a data folder beside the Startup folder.
struct Machine {
    dw::testing::TempTree tree;
    FakeKnownFolders folders;
    FakeRegistry reg;
    FakeAutostart autostart;
    // Declared after reg and folders, so both are already constructed when the catalog is built
    // from them.
    RegistryStartupCatalog startup{&reg, folders};
    stdfs::path startup_folder;
    stdfs::path disabled;
    stdfs::path data_dir;

    // The Startup folder is derived from the roaming folder and created, because shortcut moves
    // need it on disk. The data folder is only named here and exists only once a test writes into
    // it.
    Machine() {
        folders.set(KnownFolder::RoamingAppData, tree / "Roaming");
        startup_folder = windows_startup_folder(tree / "Roaming");
        disabled = startup_folder / ".dustwick-disabled";
        data_dir = tree / "Roaming" / "Dustwick";
        stdfs::create_directories(startup_folder);
    }
    RemovalSummary run() {
        // Each call runs the whole preparation again, so a test can call it twice to check a
        // second pass.
        return prepare_uninstall(startup, &autostart, data_dir, std::string(kWindowsFinishHint));
    }
};

TEST(PrepareUninstall, WithNothingToUndoReportsTheFixedResult) {
    Machine m;
    auto summary = m.run();
    EXPECT_EQ(removal_summary_to_json(summary).dump(),
              R"({"restoredStartupItems":[],"settingsRemoved":true,)"
              R"("finishHint":"Quit Dustwick, then remove it from Settings, Apps, Installed apps."})");
    EXPECT_EQ(m.autostart.calls, 1);  // asked to unregister even when nothing is registered
    // Neither an autostart nor a data folder is required; with both absent, the settings still
    // count as removed.
    EXPECT_TRUE(prepare_uninstall(m.startup, nullptr, std::nullopt, "hint").settings_removed);
}

TEST(PrepareUninstall, RestoresWhatItSwitchedOffAndRemovesItsData) {
    Machine m;
    m.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/.dustwick-disabled/App.lnk", "kept");
    m.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/App.lnk", "newer");
    m.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/.dustwick-disabled/Tool.url", "t");
    // Never switched off, so it is left where it is.
    m.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/Running.lnk", "r");
    m.reg.set_sz(kUser, kKept, u"Alpha", u"alpha.exe --kept");
    m.reg.set_sz(kUser, kRun, u"Alpha", u"alpha.exe --recreated");
    m.reg.set_sz(kUser, kKept, u"App", u"app.exe");
    m.reg.set_sz(RegistryHive::LocalMachine, kRun, u"Machine", u"machine.exe");
    m.tree.file_with("Roaming/Dustwick/settings.json", "{}");
    m.tree.file_with("Roaming/Dustwick/cache/last-scan", "1");
    m.autostart.registered = true;

    auto summary = m.run();
    // Registry values come first, then files, each named without its extension: Alpha and App from
    // kKept, then App.lnk and Tool.url.
    EXPECT_EQ(summary.restored_startup_items, (std::vector<std::string>{"Alpha", "App", "App", "Tool"}));
    EXPECT_TRUE(summary.settings_removed);
    EXPECT_FALSE(stdfs::exists(m.data_dir));
    EXPECT_FALSE(stdfs::exists(m.disabled));
    EXPECT_FALSE(m.autostart.registered);
    // The kept shortcut replaces the newer App.lnk already in the Startup folder, just as the kept
    // Alpha value replaces the Run value made since.
    EXPECT_EQ(read(m.startup_folder / "App.lnk"), "kept");
    EXPECT_TRUE(stdfs::exists(m.startup_folder / "Tool.url"));
    EXPECT_EQ(registry::value_text(*m.reg.value(kUser, kRun, u"Alpha")), "alpha.exe --kept");
    EXPECT_TRUE(m.reg.has_key(kUser, kKept));  // emptied, not deleted
    EXPECT_TRUE(m.reg.value_names(kUser, kKept).empty());
    // Only the current user's Run values are touched.
    EXPECT_TRUE(m.reg.value(RegistryHive::LocalMachine, kRun, u"Machine"));

    // A second run finds nothing left to do.
    summary = m.run();
    EXPECT_TRUE(summary.restored_startup_items.empty());
    EXPECT_TRUE(summary.settings_removed);
}

TEST(PrepareUninstall, LinksAboveTheDataFolderAreFollowedButNotTheFolderItself) {
    struct Case {
        const char* what;
        // Builds the data folder path from the fixture's tree, returning a path that runs through
        // a link.
        stdfs::path (*data_dir)(const dw::testing::TempTree&);
        bool data_stays;
    };
    const Case cases[] = {
        // The configuration folder, or the home above it, is a link to where the user keeps it.
        {"linked configuration folder",
         [](const dw::testing::TempTree& t) { return t.link("linked-roaming", t / "Roaming") / "Dustwick"; }, false},
        {"linked home",
         [](const dw::testing::TempTree& t) { return t.link("linked-home", t.root()) / "Roaming" / "Dustwick"; },
         false},
        // A link in the data folder's own place goes; what it points at is not the program's to delete.
        {"data folder is a link",
         [](const dw::testing::TempTree& t) { return t.link("Roaming/Linked", t / "Roaming" / "Dustwick"); }, true},
    };
    for (const auto& c : cases) {
        Machine m;
        m.tree.file_with("Roaming/Dustwick/settings.json", "{}");
        m.tree.file_with("Roaming/Dustwick/cache/last-scan", "1");
        m.data_dir = c.data_dir(m.tree);
        auto summary = m.run();
        EXPECT_TRUE(summary.settings_removed) << c.what;
        // symlink_status looks at the path itself, so a link left behind would still count as
        // existing.
        EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(m.data_dir))) << c.what;
        // Links above the data folder are followed, so the real settings go; when the data folder
        // is itself a link, only the link goes.
        EXPECT_EQ(stdfs::exists(m.tree / "Roaming/Dustwick/settings.json"), c.data_stays) << c.what;
    }
}

TEST(PrepareUninstall, WhatTaskManagerSwitchedOffStaysOff) {
    Machine m;
    // Written into both approval keys; the test only checks that it stays byte for byte.
    const std::vector<std::uint8_t> off = {3, 0, 0, 0, 0x10, 0x2f, 0x6e, 0x52, 0xc3, 0x8a, 0xda, 0x01};
    const auto binary = static_cast<std::uint32_t>(RegistryType::Binary);
    m.reg.set_sz(kUser, kRun, u"Paused", u"paused.exe");
    m.reg.set_value(kUser, kApprovedUserRun.key, u"Paused", binary, off);
    m.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/Paused.lnk", "p");
    m.reg.set_value(kUser, kApprovedStartupFolder.key, u"Paused.lnk", binary, off);

    // Nothing is reported as restored, and neither the approval values nor the Run value change.
    EXPECT_TRUE(m.run().restored_startup_items.empty());
    EXPECT_EQ(m.reg.value(kUser, kApprovedUserRun.key, u"Paused")->data, off);
    EXPECT_EQ(m.reg.value(kUser, kApprovedStartupFolder.key, u"Paused.lnk")->data, off);
    EXPECT_TRUE(m.reg.value(kUser, kRun, u"Paused"));
}

TEST(PrepareUninstall, WhatCannotBeRestoredStaysSwitchedOffAndItsFolderStays) {
    Machine m;
    m.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/.dustwick-disabled/Blocked.lnk", "b");
    m.tree.folder("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/Blocked.lnk");  // in the way of the move
    m.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/.dustwick-disabled/Fine.lnk", "f");
    // A binary value is not restored and stays under kKept.
    m.reg.set_value(kUser, kKept, u"Binary", static_cast<std::uint32_t>(RegistryType::Binary), {1});

    auto summary = m.run();
    EXPECT_EQ(summary.restored_startup_items, std::vector<std::string>{"Fine"});
    // The blocked shortcut stays in the disabled folder, so that folder is kept too, while Fine is
    // still restored.
    EXPECT_TRUE(stdfs::exists(m.disabled / "Blocked.lnk"));
    EXPECT_TRUE(m.reg.value(kUser, kKept, u"Binary"));
}

TEST(PrepareUninstall, ADataFolderThatCannotBeRemovedIsReportedAfterTheItemsAreBack) {
    Machine m;
    m.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/.dustwick-disabled/App.lnk", "a");
    m.tree.file_with("Roaming/Dustwick/settings.json", "{}");
    m.tree.file_with("Roaming/Dustwick/held/in-use", "x");
    // Hands the tree to an unprivileged user, so that the read-only folder below actually blocks
    // deletion, which a root process would not be stopped by.
    dw::testing::give_to_unprivileged(m.tree.root());
    // Nothing inside "held" can be deleted by its owner: the removal stops part-way.
    ASSERT_EQ(::chmod((m.data_dir / "held").c_str(), 0555), 0);

    // The checks run inside the unprivileged call and come back as a string that is empty when
    // they all hold; the test compares it afterwards.
    std::string outcome = dw::testing::run_unprivileged([&]() -> std::string {
        auto summary = m.run();
        if (summary.settings_removed) return "settingsRemoved was true";
        // App must be back even though deleting the data folder fails.
        if (summary.restored_startup_items != std::vector<std::string>{"App"}) return "App was not restored";
        return "";
    });
    EXPECT_EQ(outcome, "");
    EXPECT_TRUE(stdfs::exists(m.startup_folder / "App.lnk"));
    EXPECT_TRUE(stdfs::exists(m.data_dir / "held" / "in-use"));
    EXPECT_FALSE(stdfs::exists(m.data_dir / "settings.json"));  // what was deleted stays deleted
}

}  // namespace
}  // namespace dw
