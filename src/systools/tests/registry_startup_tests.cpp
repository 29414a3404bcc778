/*
 * Tests RegistryStartupCatalog, which gathers Windows startup entries and switches them on and
 * off. The entries come from the Startup folder and its hidden disabled subfolder, the user and
 * machine Run keys including the 32-bit machine view, and a separate key that holds user Run
 * entries switched off. Each test builds a scratch tree and a FakeRegistry through WindowsStartup,
 * fills them, then lists items or calls set_startup_item_enabled and inspects disk and registry.
 * Folder items use their path as id, registry items a "reg:", "reg-machine:" or "reg-machine32:"
 * prefix plus the value name. Task Manager's StartupApproved marks are read when listing and kept
 * in agreement when switching.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/fake/fake_known_folders.hpp"
#include "platform/fake/fake_registry.hpp"
#include "systools/windows/registry_rules.hpp"
#include "systools/windows/registry_startup.hpp"
#include "systools/windows/startup_approved.hpp"
#include "testing/temp_tree.hpp"

namespace dw {
namespace {

namespace stdfs = std::filesystem;
constexpr auto kMachine = RegistryHive::LocalMachine;
constexpr auto kUser = RegistryHive::CurrentUser;

// Used as a Startup-folder item: its Label becomes the item's name, and the string arguments are
// joined by a space while the integer is dropped, giving "/usr/bin/agent --quiet".
const char* kAgentPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>Label</key><string>com.example.agent</string>
  <key>ProgramArguments</key><array><string>/usr/bin/agent</string><integer>3</integer><string>--quiet</string></array>
</dict></plist>)";

// A Startup folder under a roaming folder in a scratch tree, and the registry beside it.
struct WindowsStartup {
    dw::testing::TempTree tree;
    FakeKnownFolders folders;
    FakeRegistry reg;
    stdfs::path startup;
    // Declared after reg and folders so that both exist when the catalog is built with a pointer
    // to one and a reference to the other.
    RegistryStartupCatalog catalog{&reg, folders};

    // The Startup folder is derived from the roaming folder and made on disk, because the catalog
    // treats every file id as outside its scope when the folder is absent.
    WindowsStartup() {
        folders.set(KnownFolder::RoamingAppData, tree / "Roaming");
        startup = windows_startup_folder(tree / "Roaming");
        stdfs::create_directories(startup);
    }
    std::vector<StartupItem> items() const { return catalog.collect_startup_items(); }
    // Where a switched-off file lies: the hidden subfolder inside the Startup folder.
    std::string disabled(const std::string& name) const { return (startup / ".dustwick-disabled" / name).string(); }
};

std::vector<std::string> names_of(const std::vector<StartupItem>& items) {
    std::vector<std::string> names;
    for (const auto& i : items) names.push_back(i.name);
    return names;
}

// Returns a pointer into items, or nullptr when no id matches, so items must outlive its use.
const StartupItem* by_id(const std::vector<StartupItem>& items, std::string_view id) {
    for (const auto& i : items)
        if (i.id == id) return &i;
    return nullptr;
}

// desktop.ini, the dot file, the file without an extension and the folder named like a shortcut
// are not listed, while the symlink is. Names drop the extension (App.LNK is App, site.url is
// site), but .desktop and .plist items use their Name or Label and fall back to the full file
// name. Sorting ignores case, so "beta" comes before "Blob".
TEST(WindowsStartup, ListsEveryPlaceSortedByName) {
    WindowsStartup w;
    w.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/App.LNK", "x");
    w.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/desktop.ini", "[.ShellClassInfo]");
    w.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/.hidden.lnk", "x");
    w.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/noextension", "x");
    w.tree.folder("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/folder.lnk");
    w.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/site.url", "[InternetShortcut]");
    w.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/entry.desktop",
                     "[Desktop Entry]\r\nName=   \r\nName= Tray Tool \r\nExec=tray --start\r\n");
    w.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/nameless.desktop", "Exec=\n");
    w.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/agent.plist", kAgentPlist);
    w.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/broken.plist", "<plist><dict>");
    w.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/.dustwick-disabled/Old.lnk", "x");
    w.tree.link("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/linked.lnk", w.tree / "elsewhere.lnk");
    w.tree.file_with("elsewhere.lnk", "x");

    const std::u16string run = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    w.reg.set_sz(kUser, run, u"beta", u"C:\\beta.exe");
    w.reg.set_sz(kUser, run, u"Expand", u"%ProgramFiles%\\e.exe", RegistryType::ExpandSz);
    w.reg.set_value(kUser, run, u"Blob", static_cast<std::uint32_t>(RegistryType::Binary), {1, 2});
    w.reg.set_multi_sz(kUser, run, u"Multi", {u"one", u"two"});
    w.reg.set_sz(kUser, run, u"App", u"C:\\app-from-registry.exe");
    // A value in the separate key is listed as reg:Alpha, switched off, under the Run key's path.
    w.reg.set_sz(kUser, u"SOFTWARE\\Dustwick\\DisabledStartup", u"Alpha", u"C:\\alpha.exe");
    w.reg.set_sz(kMachine, run, u"SecurityHealth", u"C:\\Windows\\health.exe");

    auto items = w.items();
    // Fifteen items, one per listed entry, with both App items kept.
    EXPECT_EQ(names_of(items), (std::vector<std::string>{"Alpha", "App", "App",
                                                         "beta", "Blob", "broken.plist", "com.example.agent",
                                                         "Expand", "linked", "Multi", "nameless.desktop", "Old",
                                                         "SecurityHealth", "site", "Tray Tool"}));
    const std::string folder = w.startup.string();
    // Two items share the name App, and the folder item sorts first, so it is at index 1.
    const StartupItem* app_file = &items[1];
    EXPECT_EQ(app_file->id, folder + "/App.LNK");  // the folder item comes before the registry item of that name
    EXPECT_EQ(app_file->command, folder + "/App.LNK");
    EXPECT_EQ(app_file->source, "Startup folder");
    EXPECT_TRUE(app_file->enabled);
    EXPECT_EQ(items[2].id, "reg:App");

    EXPECT_EQ(by_id(items, folder + "/entry.desktop")->command, "tray --start");
    EXPECT_EQ(by_id(items, folder + "/nameless.desktop")->command, "");
    EXPECT_EQ(by_id(items, folder + "/agent.plist")->command, "/usr/bin/agent --quiet");
    EXPECT_EQ(by_id(items, folder + "/broken.plist")->command, "");
    const StartupItem* old = by_id(items, w.disabled("Old.lnk"));
    ASSERT_NE(old, nullptr);
    EXPECT_FALSE(old->enabled);
    EXPECT_FALSE(old->is_protected);

    const std::string run_path = "HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    // A binary value has no text, so its type name serves as the command.
    EXPECT_EQ(by_id(items, "reg:Blob")->command, "REG_BINARY");
    EXPECT_EQ(by_id(items, "reg:Expand")->command, "%ProgramFiles%\\e.exe");
    EXPECT_EQ(by_id(items, "reg:Multi")->command, "one\ntwo");
    const StartupItem* alpha = by_id(items, "reg:Alpha");
    EXPECT_EQ(alpha->path, run_path);  // the key it belongs to, not the one holding it
    EXPECT_FALSE(alpha->enabled);
    EXPECT_EQ(alpha->source, "Registry (current user)");
    const StartupItem* machine = by_id(items, "reg-machine:SecurityHealth");
    EXPECT_EQ(machine->path, "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
    EXPECT_EQ(machine->source, "Registry (all users)");
    EXPECT_TRUE(machine->enabled);
    // Machine entries are marked protected.
    EXPECT_TRUE(machine->is_protected);

    // Pins the JSON shape: is_protected is written as "protected", and the listing adds supported
    // true with an empty note.
    EXPECT_EQ(startup_listing_to_json({*machine}).dump(),
              R"x({"items":[{"id":"reg-machine:SecurityHealth","name":"SecurityHealth",)x"
              R"x("path":"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run","source":"Registry (all users)",)x"
              R"x("command":"C:\\Windows\\health.exe","enabled":true,"protected":true}],"supported":true,"note":""})x");
}

// Switching off moves the file into the disabled subfolder, replacing a copy already there.
// Switching on moves it back. Asking for the state an item already has succeeds and moves nothing,
// whichever of its two paths is given.
TEST(WindowsStartup, SwitchesFilesAsideAndBack) {
    WindowsStartup w;
    const auto app = w.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/App.lnk", "new");
    w.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/.dustwick-disabled/App.lnk", "older");

    ASSERT_TRUE(w.catalog.set_startup_item_enabled(app.string(), false).has_value());
    EXPECT_FALSE(stdfs::exists(app));
    auto items = w.items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, w.disabled("App.lnk"));
    EXPECT_FALSE(items[0].enabled);
    std::ifstream kept(w.disabled("App.lnk"));
    std::string content((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(content, "new");  // the older copy was replaced

    // Into the state it already has: nothing changes.
    ASSERT_TRUE(w.catalog.set_startup_item_enabled(w.disabled("App.lnk"), false).has_value());
    ASSERT_TRUE(w.catalog.set_startup_item_enabled(w.disabled("App.lnk"), true).has_value());
    EXPECT_TRUE(stdfs::exists(app));
    ASSERT_TRUE(w.catalog.set_startup_item_enabled(app.string(), true).has_value());
    EXPECT_TRUE(w.items()[0].enabled);
}

// Only files directly in the Startup folder or in its disabled subfolder may be switched. Machine
// registry ids, a nested file, a path climbing out with "..", a "./" path, the folders themselves,
// a relative path and the empty string are all refused in both directions with the same text, and
// nothing on disk moves.
TEST(WindowsStartup, RefusesWhatLiesOutsideTheStartupFolder) {
    WindowsStartup w;
    const auto outside = w.tree.file_with("Roaming/elsewhere.lnk", "x");
    const auto nested = w.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/sub/deep.lnk", "x");
    const std::string folder = w.startup.string();
    for (const std::string& id : {std::string("reg-machine:Foo"), outside.string(), nested.string(),
                                 folder + "/../../../../../elsewhere.lnk", folder + "/./x.lnk", folder,
                                 folder + "/.dustwick-disabled", std::string("relative.lnk"), std::string()}) {
        for (bool enabled : {false, true}) {
            auto result = w.catalog.set_startup_item_enabled(id, enabled);
            ASSERT_FALSE(result.has_value()) << id;
            EXPECT_EQ(result.error().text(), "path outside allowed scope: " + id);
        }
    }
    EXPECT_TRUE(stdfs::exists(outside));
    EXPECT_TRUE(stdfs::exists(nested));

    // Without a Startup folder on disk every file id is outside the scope.
    stdfs::remove_all(w.startup);
    EXPECT_EQ(w.catalog.set_startup_item_enabled(folder + "/App.lnk", false).error().text(),
              "path outside allowed scope: " + folder + "/App.lnk");
}

// Switching off a file that is not there fails with an io error and leaves the copy already kept
// aside. Switching it back on while a folder holds its name also fails, and the kept file stays.
TEST(WindowsStartup, AVanishedFileNeverCostsTheCopyKeptAside) {
    WindowsStartup w;
    w.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/.dustwick-disabled/App.lnk", "kept");
    auto result = w.catalog.set_startup_item_enabled((w.startup / "App.lnk").string(), false);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text().rfind("io error: ", 0), 0u);
    EXPECT_TRUE(stdfs::exists(w.disabled("App.lnk")));

    // A folder in the way of the move back: the file stays where it is.
    w.tree.folder("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/App.lnk");
    result = w.catalog.set_startup_item_enabled(w.disabled("App.lnk"), true);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text().rfind("io error: ", 0), 0u);
    EXPECT_TRUE(stdfs::exists(w.disabled("App.lnk")));
}

// Switching off moves a user Run value into the separate key, and switching on moves it back.
// REG_EXPAND_SZ comes back as REG_SZ with the same text, and the separate key is left empty.
TEST(WindowsStartup, MovesRegistryEntriesBetweenRunAndItsOwnKey) {
    WindowsStartup w;
    const std::u16string run = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::u16string kept = u"SOFTWARE\\Dustwick\\DisabledStartup";
    w.reg.set_sz(kUser, run, u"Expand", u"%APPDATA%\\e.exe", RegistryType::ExpandSz);
    w.reg.set_value(kUser, run, u"Blob", static_cast<std::uint32_t>(RegistryType::Binary), {1});

    ASSERT_TRUE(w.catalog.set_startup_item_enabled("reg:Expand", false).has_value());
    EXPECT_FALSE(w.reg.value(kUser, run, u"Expand"));
    EXPECT_EQ(w.reg.value(kUser, kept, u"Expand")->type, static_cast<std::uint32_t>(RegistryType::Sz));
    ASSERT_TRUE(w.catalog.set_startup_item_enabled("reg:Expand", true).has_value());
    auto back = w.reg.value(kUser, run, u"Expand");
    EXPECT_EQ(back->type, static_cast<std::uint32_t>(RegistryType::Sz));  // a plain string after the round trip
    EXPECT_EQ(registry::value_text(*back), "%APPDATA%\\e.exe");
    EXPECT_TRUE(w.reg.value_names(kUser, kept).empty());

    // A binary value cannot be moved, and a missing value fails in both directions. Each failure
    // carries the "io error: " prefix with the system or registry text.
    const std::pair<const char*, bool> not_movable[] = {{"reg:Blob", false}, {"reg:Missing", false}, {"reg:Missing", true}};
    for (auto [id, enabled] : not_movable) {
        auto result = w.catalog.set_startup_item_enabled(id, enabled);
        ASSERT_FALSE(result.has_value()) << id;
        EXPECT_EQ(result.error().text().rfind("io error: ", 0), 0u) << result.error().text();
    }
    EXPECT_EQ(w.catalog.set_startup_item_enabled("reg:Missing", true).error().text(),
              "io error: The system cannot find the file specified.");
    EXPECT_EQ(w.catalog.set_startup_item_enabled("reg:Blob", false).error().text(),
              "io error: Data of this type is not supported.");
    // The refused binary value is still in Run.
    EXPECT_TRUE(w.reg.value(kUser, run, u"Blob"));
}

// A move writes the target first and deletes the source second. A failed write leaves the entry
// only in the source, and a failed delete leaves it in both keys, so it can always be found.
TEST(WindowsStartup, FailedWritesLeaveTheEntryFindable) {
    WindowsStartup w;
    const std::u16string run = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::u16string kept = u"SOFTWARE\\Dustwick\\DisabledStartup";
    w.reg.set_sz(kUser, run, u"Tool", u"tool.exe");

    w.reg.break_writes(kUser, kept);  // the target cannot take it: it stays where it was
    EXPECT_EQ(w.catalog.set_startup_item_enabled("reg:Tool", false).error().text(), "io error: Access is denied.");
    EXPECT_TRUE(w.reg.value(kUser, run, u"Tool"));
    EXPECT_FALSE(w.reg.value(kUser, kept, u"Tool"));

    FakeRegistry other;  // the source refuses the deletion: the entry is then in both keys
    RegistryStartupCatalog catalog(&other, w.folders);
    other.set_sz(kUser, run, u"Tool", u"tool.exe");
    other.break_writes(kUser, run);
    EXPECT_EQ(catalog.set_startup_item_enabled("reg:Tool", false).error().text(), "io error: Access is denied.");
    EXPECT_TRUE(other.value(kUser, run, u"Tool"));
    EXPECT_TRUE(other.value(kUser, kept, u"Tool"));

    other.deny(kUser, run, RegistryAccess::SetValue);  // the source cannot be opened for the move
    EXPECT_EQ(catalog.set_startup_item_enabled("reg:Tool", false).error().text(), "io error: Access is denied.");
}

// Task Manager's marks: 3 and the time for off, 2 (or 6) for on.
const std::vector<std::uint8_t> kMarkOff = {3, 0, 0, 0, 0x10, 0x2f, 0x6e, 0x52, 0xc3, 0x8a, 0xda, 0x01};
// The switched-on mark: first byte 2, the rest zero.
const std::vector<std::uint8_t> kMarkOn = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr auto kBinaryType = static_cast<std::uint32_t>(RegistryType::Binary);

// Writes a binary mark under the hive and key of the given approved place.
void mark(FakeRegistry& reg, const ApprovedPlace& place, std::u16string_view name, std::vector<std::uint8_t> bytes) {
    reg.set_value(place.hive, place.key, name, kBinaryType, std::move(bytes));
}

// Folder marks match file names without regard to case, so paused.LNK switches off Paused.lnk. Run
// marks with first byte 3 mean off, and 2 or 6 mean on. An unmarked entry is on, and a DWORD mark
// is ignored. A name present in both machine views gives two items, each read with its own view's
// marks.
TEST(WindowsStartup, ListsWhatTaskManagerSwitchedOffAsOffAndThe32BitMachineEntries) {
    WindowsStartup w;
    const std::u16string run = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::u16string run32 = u"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
    w.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/Paused.lnk", "x");
    w.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/Running.lnk", "x");
    mark(w.reg, kApprovedStartupFolder, u"paused.LNK", kMarkOff);
    mark(w.reg, kApprovedStartupFolder, u"Running.lnk", kMarkOn);
    for (auto name : {u"Off", u"On", u"Unmarked", u"NotBinary"}) w.reg.set_sz(kUser, run, name, u"tool.exe");
    mark(w.reg, kApprovedUserRun, u"Off", kMarkOff);
    mark(w.reg, kApprovedUserRun, u"On", {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    w.reg.set_dword(kApprovedUserRun.hive, kApprovedUserRun.key, u"NotBinary", 3);
    w.reg.set_sz(kMachine, run, u"Health", u"health.exe");
    w.reg.set_sz(kMachine, run, u"Both", u"both64.exe");
    w.reg.set_sz(kMachine, run32, u"Both", u"both32.exe");
    w.reg.set_sz(kMachine, run32, u"Legacy", u"legacy.exe");
    mark(w.reg, kApprovedMachineRun, u"Health", kMarkOff);
    mark(w.reg, kApprovedMachineRun32, u"Legacy", kMarkOff);

    auto items = w.items();
    const std::pair<std::string, bool> states[] = {
        {(w.startup / "Paused.lnk").string(), false}, {(w.startup / "Running.lnk").string(), true},
        {"reg:Off", false}, {"reg:On", true}, {"reg:Unmarked", true}, {"reg:NotBinary", true},
        {"reg-machine:Health", false}, {"reg-machine:Both", true}, {"reg-machine32:Both", true},
        {"reg-machine32:Legacy", false},
    };
    for (const auto& [id, enabled] : states) {
        const StartupItem* item = by_id(items, id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_EQ(item->enabled, enabled) << id;
    }
    // Guards against extra items beyond the ten expected.
    EXPECT_EQ(items.size(), std::size(states));
    const StartupItem* legacy = by_id(items, "reg-machine32:Legacy");
    EXPECT_EQ(legacy->path, "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run");
    EXPECT_EQ(legacy->source, "Registry (all users)");
    // 32-bit machine entries are protected too, so switching is refused with the scope error and
    // their mark is left as it was.
    EXPECT_TRUE(legacy->is_protected);
    EXPECT_EQ(by_id(items, "reg-machine32:Both")->command, "both32.exe");
    auto refused = w.catalog.set_startup_item_enabled("reg-machine32:Legacy", true);
    EXPECT_EQ(refused.error().text(), "path outside allowed scope: reg-machine32:Legacy");
    EXPECT_EQ(w.reg.value(kMachine, kApprovedMachineRun32.key, u"Legacy")->data, kMarkOff);
}

TEST(WindowsStartup, SwitchingKeepsTaskManagersMarkInAgreement) {
    WindowsStartup w;
    const std::u16string run = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::u16string kept = u"SOFTWARE\\Dustwick\\DisabledStartup";
    auto user_mark = [&](std::u16string_view name) { return w.reg.value(kUser, kApprovedUserRun.key, name); };
    auto enabled_of = [&](std::string_view id) { return by_id(w.items(), id)->enabled; };

    // Switched off by Task Manager: switching off changes nothing, switching on says so in its mark.
    w.reg.set_sz(kUser, run, u"Paused", u"paused.exe");
    mark(w.reg, kApprovedUserRun, u"Paused", kMarkOff);
    // Already off by its mark, the entry is not moved. Switching on rewrites the mark to
    // kSwitchedOnMark and leaves the value in Run.
    ASSERT_TRUE(w.catalog.set_startup_item_enabled("reg:Paused", false).has_value());
    EXPECT_TRUE(w.reg.value(kUser, run, u"Paused"));
    EXPECT_EQ(user_mark(u"Paused")->data, kMarkOff);
    ASSERT_TRUE(w.catalog.set_startup_item_enabled("reg:Paused", true).has_value());
    EXPECT_TRUE(w.reg.value(kUser, run, u"Paused"));
    EXPECT_EQ(user_mark(u"Paused")->data, kSwitchedOnMark);
    EXPECT_TRUE(enabled_of("reg:Paused"));
    // From then on Dustwick's own switch works as for any entry.
    ASSERT_TRUE(w.catalog.set_startup_item_enabled("reg:Paused", false).has_value());
    EXPECT_FALSE(w.reg.value(kUser, run, u"Paused"));
    EXPECT_FALSE(enabled_of("reg:Paused"));

    // Kept aside by Dustwick with a mark that says off: it comes back switched on for both.
    w.reg.set_sz(kUser, kept, u"Aside", u"aside.exe");
    mark(w.reg, kApprovedUserRun, u"Aside", kMarkOff);
    // Coming back from the separate key also rewrites the off mark, so both sources agree the
    // entry is on.
    ASSERT_TRUE(w.catalog.set_startup_item_enabled("reg:Aside", true).has_value());
    EXPECT_TRUE(w.reg.value(kUser, run, u"Aside"));
    EXPECT_FALSE(w.reg.value(kUser, kept, u"Aside"));
    EXPECT_EQ(user_mark(u"Aside")->data, kSwitchedOnMark);
    // An entry that is on everywhere stays as it is, unmarked.
    ASSERT_TRUE(w.catalog.set_startup_item_enabled("reg:Aside", true).has_value());

    // The same for files: a marked file is off where it lies; moved back, its mark says on.
    const auto paused = w.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/Paused.lnk", "p");
    w.tree.file_with("Roaming/Microsoft/Windows/Start Menu/Programs/Startup/.dustwick-disabled/Tool.url", "t");
    mark(w.reg, kApprovedStartupFolder, u"Paused.lnk", kMarkOff);
    mark(w.reg, kApprovedStartupFolder, u"Tool.url", kMarkOff);
    // A file whose mark says off is not moved when switched off, and switching it on only rewrites
    // the mark.
    ASSERT_TRUE(w.catalog.set_startup_item_enabled(paused.string(), false).has_value());
    EXPECT_TRUE(stdfs::exists(paused));
    ASSERT_TRUE(w.catalog.set_startup_item_enabled(paused.string(), true).has_value());
    EXPECT_TRUE(stdfs::exists(paused));
    EXPECT_TRUE(enabled_of(paused.string()));
    // A file in the disabled subfolder with an off mark comes back and gets the on mark.
    ASSERT_TRUE(w.catalog.set_startup_item_enabled(w.disabled("Tool.url"), true).has_value());
    EXPECT_TRUE(enabled_of((w.startup / "Tool.url").string()));
    EXPECT_EQ(w.reg.value(kUser, kApprovedStartupFolder.key, u"Tool.url")->data, kSwitchedOnMark);

    // A mark that cannot be changed: the entry stays where it was, off for both.
    w.reg.set_sz(kUser, kept, u"Stuck", u"stuck.exe");
    mark(w.reg, kApprovedUserRun, u"Stuck", kMarkOff);
    // The mark is rewritten before the move, so when that write fails the entry stays in the
    // separate key.
    w.reg.break_writes(kUser, kApprovedUserRun.key);
    EXPECT_EQ(w.catalog.set_startup_item_enabled("reg:Stuck", true).error().text(), "io error: Access is denied.");
    EXPECT_TRUE(w.reg.value(kUser, kept, u"Stuck"));
    EXPECT_FALSE(w.reg.value(kUser, run, u"Stuck"));
}

}  // namespace
}  // namespace dw
