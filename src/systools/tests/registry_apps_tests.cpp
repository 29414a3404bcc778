/*
 * Checks RegistryAppCatalog over a FakeRegistry. list_apps reads the Uninstall keys of the
 * machine's 64-bit view, its 32-bit view and the current user, turns each entry into an
 * InstalledApp and sorts the apps by size. run_uninstaller turns a stored command into a program
 * and arguments for a process launcher. The entry helper writes one uninstall key with its
 * DisplayName, and find picks an app from a listing by name. Sizes come from measuring
 * InstallLocation on a real temp tree, or else from EstimatedSize.
 */
#include <gtest/gtest.h>

#include "platform/fake/fake_environment.hpp"
#include "platform/fake/fake_process_launcher.hpp"
#include "platform/fake/fake_registry.hpp"
#include "systools/windows/registry_apps.hpp"
#include "systools/windows/registry_rules.hpp"
#include "testing/temp_tree.hpp"

namespace dw {
namespace {

constexpr auto kMachine = RegistryHive::LocalMachine;
constexpr auto kUser = RegistryHive::CurrentUser;
const std::u16string k64 = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const std::u16string k32 = u"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Passed to every catalog; the tests set no variables in it.
const FakeEnvironment kNoVariables;

// UTF-8 to UTF-16 for registry key names, value names and text.
std::u16string u(std::string_view s) { return registry::utf16_of(s); }

// One uninstall entry: DisplayName plus the given text values.
void entry(FakeRegistry& reg, RegistryHive hive, const std::u16string& source, std::string_view subkey,
           std::string_view name, std::initializer_list<std::pair<const char*, std::string>> texts = {}) {
    // The subkey name becomes the app's id, as "Shared64" shows below.
    const std::u16string key = source + u"\\" + u(subkey);
    reg.set_sz(hive, key, u"DisplayName", u(name));
    for (const auto& [value, text] : texts) reg.set_sz(hive, key, u(value), u(text));
}

// First app with exactly this name, or null; the pointer is valid only while the listing lives.
const InstalledApp* find(const AppListing& l, std::string_view name) {
    for (const auto& a : l.apps)
        if (a.name == name) return &a;
    return nullptr;
}

TEST(RegistryApps, ListsTheUninstallKeysAsTheSystemShowsThem) {
    dw::testing::TempTree tree;
    FakeRegistry reg;
    // Same display name in both machine views and per user: the 64-bit view's values win.
    entry(reg, kMachine, k64, "Shared64", "Shared", {{"DisplayVersion", "6.4"}});
    // Later entries with the same name are dropped, so the 32-bit and per-user Shared entries are
    // not listed.
    entry(reg, kMachine, k32, "Shared32", "Shared", {{"DisplayVersion", "3.2"}});
    entry(reg, kUser, k64, "SharedUser", "Shared", {{"DisplayVersion", "user"}});
    entry(reg, kMachine, k32, "shared-lower", "shared");  // names compare case-sensitively

    entry(reg, kMachine, k64, "Hidden", "Runtime component", {{"UninstallString", "x.exe"}});
    // SystemComponent hides an entry only as a DWORD of 1; the 0 and the text "1" below are both
    // listed.
    reg.set_dword(kMachine, k64 + u"\\Hidden", u"SystemComponent", 1);
    entry(reg, kMachine, k64, "ShownZero", "Shown with 0");
    reg.set_dword(kMachine, k64 + u"\\ShownZero", u"SystemComponent", 0);
    entry(reg, kMachine, k64, "ShownText", "Shown with text", {{"SystemComponent", "1"}});
    // An entry with ParentKeyName is left out, as are the key with no DisplayName and the key that
    // cannot be read.
    entry(reg, kMachine, k64, "Update", "Security update", {{"ParentKeyName", "Office"}, {"UninstallString", "u.exe"}});
    reg.create(kMachine, k64 + u"\\NoName");
    entry(reg, kMachine, k64, "Locked", "Locked entry");
    reg.deny(kMachine, k64 + u"\\Locked", RegistryAccess::Read);

    entry(reg, kUser, k64, "Both", "Both strings", {{"UninstallString", "loud.exe"}, {"QuietUninstallString", "quiet.exe /S"}});
    entry(reg, kUser, k64, "LoudOnly", "Loud only", {{"UninstallString", "MsiExec.exe /X{1}"}});
    entry(reg, kUser, k64, "Empty", "");  // an empty name is kept
    // A DisplayVersion that is not text gives "Unknown".
    reg.set_value(kUser, k64 + u"\\Empty", u"DisplayVersion", static_cast<std::uint32_t>(RegistryType::Binary), {1});

    auto listing = RegistryAppCatalog(&reg, nullptr, kNoVariables).list_apps();
    EXPECT_TRUE(listing.supported);
    EXPECT_EQ(listing.note, "Windows applications are removed by their own uninstaller.");

    std::vector<std::string> names;
    for (const auto& a : listing.apps) names.push_back(a.name);
    // All sizes are 0, so the reading order stands: 64-bit, 32-bit, then the user's.
    EXPECT_EQ(names, (std::vector<std::string>{"Shared", "Shown with 0", "Shown with text", "shared", "Both strings",
                                               "Loud only", ""}));
    EXPECT_EQ(find(listing, "Shared")->id, "Shared64");
    EXPECT_EQ(find(listing, "Shared")->version, "6.4");

    const InstalledApp* both = find(listing, "Both strings");
    // The quiet command is preferred when both exist; an entry with no command at all is not
    // removable.
    EXPECT_EQ(both->uninstall_command, "quiet.exe /S");
    EXPECT_TRUE(both->removable);
    EXPECT_EQ(find(listing, "Loud only")->uninstall_command, "MsiExec.exe /X{1}");
    const InstalledApp* bare = find(listing, "Shown with 0");
    EXPECT_EQ(bare->uninstall_command, std::nullopt);
    EXPECT_FALSE(bare->removable);
    EXPECT_EQ(bare->version, "Unknown");
    EXPECT_EQ(find(listing, "")->version, "Unknown");

    // Registry apps have no age, so modifiedDaysAgo is null, unlike the 0 an AppImage gets.
    EXPECT_EQ(app_listing_to_json(AppListing{{*both}, true, "n"}).dump(),
              R"({"apps":[{"id":"Both","name":"Both strings","version":"Unknown","path":"","appBytes":0,)"
              R"("leftovers":[],"leftoverBytes":0,"modifiedDaysAgo":null,"uninstallCommand":"quiet.exe /S",)"
              R"("removable":true}],"supported":true,"note":"n"})");
}

TEST(RegistryApps, MeasuresInstallFoldersAndFallsBackToTheEstimate) {
    dw::testing::TempTree tree;
    tree.file("big/app.exe", 3000);
    tree.file("big/data/pack.bin", 5000);
    tree.file("outside/huge.bin", 100000);
    tree.link("big/link-to-outside", tree / "outside");  // links inside are not followed
    tree.folder("empty/sub");
    tree.file("single.exe", 777);
    tree.link("linked", tree / "big");  // the start is followed when it is a link

    FakeRegistry reg;
    auto sized = [&](std::string_view subkey, std::string_view name, std::string location,
                     std::optional<std::uint32_t> estimate) {
        // EstimatedSize counts kibibytes, so an estimate of 10 becomes 10240 bytes.
        entry(reg, kMachine, k64, subkey, name, {{"InstallLocation", location}});
        if (estimate) reg.set_dword(kMachine, k64 + u"\\" + u(subkey), u"EstimatedSize", *estimate);
    };
    // A measured size wins over the estimate: big holds 3000 + 5000 bytes, so Folder lists 8000,
    // not 1024.
    sized("a", "Folder", (tree / "big").string(), 1);
    // A quoted location is kept with its quotes and is not measured, so the estimate of 10 gives
    // 10240; without an estimate the size is 0.
    sized("b", "Quoted", "\"" + (tree / "big").string() + "\"", 10);
    sized("c", "Quoted without estimate", "\"" + (tree / "big").string() + "\"", std::nullopt);
    // A folder that measures 0 bytes falls back to its estimate, 2048.
    sized("d", "Empty folder", (tree / "empty").string(), 2);
    // A file location is measured as that file, 777 bytes, and the estimate of 99 is ignored.
    sized("e", "File", (tree / "single.exe").string(), 99);
    sized("f", "Through a link", (tree / "linked").string(), std::nullopt);
    sized("g", "Missing", (tree / "nowhere").string(), 3);
    sized("h", "Same as estimate 2", "", 2);
    entry(reg, kMachine, k64, "i", "Big endian");
    // A big-endian DWORD 0,0,0,4 reads as 4, giving 4096 bytes.
    reg.set_value(kMachine, k64 + u"\\i", u"EstimatedSize", static_cast<std::uint32_t>(RegistryType::DwordBigEndian),
                  {0, 0, 0, 4});

    auto listing = RegistryAppCatalog(&reg, nullptr, kNoVariables).list_apps();
    std::vector<std::pair<std::string, std::uint64_t>> got;
    for (const auto& a : listing.apps) got.emplace_back(a.name, a.app_bytes);
    // Sorted by size, largest first.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::uint64_t>>{
                       {"Quoted", 10240},
                       {"Folder", 8000},
                       {"Through a link", 8000},
                       {"Big endian", 4096},
                       {"Missing", 3072},
                       {"Empty folder", 2048},
                       {"Same as estimate 2", 2048},  // equal sizes keep the reading order
                       {"File", 777},
                       {"Quoted without estimate", 0},
                   }));
    EXPECT_EQ(find(listing, "Quoted")->path, "\"" + (tree / "big").string() + "\"");  // kept exactly as stored
}

TEST(RegistryApps, NoRegistryOrUnreadableSourcesListNothing) {
    EXPECT_TRUE(RegistryAppCatalog(nullptr, nullptr, kNoVariables).list_apps().apps.empty());
    FakeRegistry reg;
    entry(reg, kMachine, k64, "a", "A");
    // Denying read on the whole Uninstall key leaves the listing empty rather than failing.
    reg.deny(kMachine, k64, RegistryAccess::Read);
    EXPECT_TRUE(RegistryAppCatalog(&reg, nullptr, kNoVariables).list_apps().apps.empty());
}

TEST(RegistryApps, RunUninstallerSplitsTheCommandAndOpensFolders) {
    dw::testing::TempTree tree;
    const auto program = tree.file("Program Files/Acme App/uninst.exe", 10);
    FakeProcessLauncher launcher;
    // The fake launcher resolves only the names added here; anything else is not found.
    launcher.add_program("MsiExec.exe", "/windows/system32/msiexec.exe");
    launcher.add_program(program.string(), program);
    FakeRegistry reg;
    RegistryAppCatalog catalog(&reg, &launcher, kNoVariables);

    ASSERT_TRUE(catalog.run_uninstaller("MsiExec.exe /X{23170F69-40C1-2702-1900-000001000000}").has_value());
    // The unquoted path contains spaces yet is taken whole as the program, and the rest, "/S & del
    // x", is passed as one argument, neither split nor interpreted.
    ASSERT_TRUE(catalog.run_uninstaller(program.string() + " /S & del x").has_value());
    // A quoted program with nothing after it gets no arguments.
    ASSERT_TRUE(catalog.run_uninstaller("\"" + program.string() + "\"").has_value());
    auto started = launcher.started();
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[0].program, "/windows/system32/msiexec.exe");
    EXPECT_EQ(started[0].arguments, std::vector<std::string>{"/X{23170F69-40C1-2702-1900-000001000000}"});
    EXPECT_EQ(started[1].program, program);
    EXPECT_EQ(started[1].arguments, std::vector<std::string>{"/S & del x"});
    EXPECT_TRUE(started[2].arguments.empty());

    // A folder (links followed) is shown, not started.
    tree.link("to-acme", tree / "Program Files/Acme App");
    ASSERT_TRUE(catalog.run_uninstaller((tree / "to-acme").string()).has_value());
    // The folder is opened under the path as given, not the link's target.
    EXPECT_EQ(launcher.opened(), std::vector<std::filesystem::path>{tree / "to-acme"});

    // The not-found message quotes the whole command, arguments included.
    EXPECT_EQ(catalog.run_uninstaller((tree / "gone.exe").string() + " /S").error(),
              "The uninstaller was not found: " + (tree / "gone.exe").string() + " /S");
    launcher.failure = "The system cannot find the file specified.";
    // The launcher's failure text is returned unchanged.
    EXPECT_EQ(catalog.run_uninstaller("MsiExec.exe /X{1}").error(), "The system cannot find the file specified.");
    // Without a launcher, nothing can be started.
    EXPECT_EQ(RegistryAppCatalog(&reg, nullptr, kNoVariables).run_uninstaller("x").error(),
              "Starting programs is not available in this version of Dustwick.");
}

}  // namespace
}  // namespace dw
