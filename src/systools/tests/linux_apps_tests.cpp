// The Linux application sources on real folders: AppImages with their menu entries, the clean
// scope's folders, and uninstall commands started as real processes.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/fake/fake_known_folders.hpp"
#include "platform/fake/fake_process_launcher.hpp"
#include "platform/linux/gio_process_launcher.hpp"
#include "systools/linux/appimage_apps.hpp"
#include "systools/linux/linux_app_catalog.hpp"
#include "testing/temp_tree.hpp"

namespace dw {
namespace {

namespace stdfs = std::filesystem;

std::string read(const stdfs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

bool wait_for(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

TEST(AppImages, ListsEachWithTheMenuEntriesThatStartIt) {
    dw::testing::TempTree tree;
    const auto apps = tree.folder("home/Applications");
    const auto foo = tree.file("home/Applications/Foo-1.2-x86_64.AppImage", 4000);
    const auto bar = tree.file("home/Applications/bar.appimage", 1000);
    tree.file("home/Applications/readme.txt", 10);
    tree.link("home/Applications/Linked.AppImage", foo);
    tree.folder("home/Applications/Folder.AppImage");
    const auto menu = tree.folder("data/applications");
    const auto entry = tree.file_with("data/applications/appimagekit_1-Foo.desktop",
                                      "[Desktop Entry]\nName=Foo Studio\nX-AppImage-Version=1.2\nExec=\"" +
                                          foo.string() + "\" %U\n");
    const auto second = tree.file_with("data/applications/foo-extra.desktop", "Exec=" + foo.string() + " --safe\n");
    tree.file_with("data/applications/other.desktop", "Name=Other\nExec=/usr/bin/other\n");

    auto listed = list_appimages(apps, menu);
    ASSERT_EQ(listed.size(), 2u);
    std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.app_bytes > b.app_bytes; });
    const InstalledApp& f = listed[0];
    EXPECT_EQ(f.id, foo.string());
    EXPECT_EQ(f.path, foo.string());
    EXPECT_EQ(f.name, "Foo Studio");
    EXPECT_EQ(f.version, "1.2");
    EXPECT_EQ(f.app_bytes, 4000u);
    EXPECT_EQ(f.modified_days_ago, 0u);
    EXPECT_EQ(f.uninstall_command, std::nullopt);
    EXPECT_TRUE(f.removable);
    ASSERT_EQ(f.leftovers.size(), 2u);
    EXPECT_EQ(f.leftover_bytes, stdfs::file_size(entry) + stdfs::file_size(second));
    const InstalledApp& b = listed[1];
    EXPECT_EQ(b.name, "bar");
    EXPECT_EQ(b.version, "Unknown");
    EXPECT_TRUE(b.leftovers.empty());

    auto json = app_listing_to_json(AppListing{{b}, true, ""});
    EXPECT_EQ(json["apps"][0]["modifiedDaysAgo"], 0);
    EXPECT_TRUE(json["apps"][0]["uninstallCommand"].is_null());
    EXPECT_TRUE(list_appimages(tree / "missing", std::nullopt).empty());
}

TEST(AppImages, CleanScopeIsExactlyTheFoldersTheListingOffers) {
    dw::testing::TempTree tree;
    FakeKnownFolders folders;
    folders.set(KnownFolder::Profile, tree / "home");
    folders.set(KnownFolder::LocalAppData, tree / "home/.local/share");
    tree.folder("home/Library");  // the Windows build's candidate means nothing here
    EXPECT_TRUE(linux_app_clean_roots(folders).empty());
    tree.folder("home/Applications");
    tree.folder("home/.var/app");
    tree.folder("home/.local/share/applications");
    EXPECT_EQ(linux_app_clean_roots(folders),
              (std::vector<stdfs::path>{tree / "home/Applications", tree / "home/.var/app",
                                        tree / "home/.local/share/applications"}));
}

TEST(LinuxUninstaller, StartsTheProgramWithItsWordsAndNeverAShell) {
    dw::testing::TempTree tree;
    const auto script = tree.file_with("bin dir/record args.sh",
                                       "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.out.tmp\"\n"
                                       "mv \"$0.out.tmp\" \"$0.out\"\n");
    stdfs::permissions(script, stdfs::perms::owner_all);
    const auto marker = tree / "must-not-exist";
    GioProcessLauncher launcher;
    FakeKnownFolders folders;
    LinuxAppCatalog catalog(folders, &launcher);

    const std::string command = "'" + script.string() + "' one \"two words\" ; touch " + marker.string() +
                                " && $(touch " + marker.string() + ") `id` | cat > /tmp/x";
    ASSERT_TRUE(catalog.run_uninstaller(command).has_value());
    const auto out = stdfs::path(script.string() + ".out");
    ASSERT_TRUE(wait_for([&] { return stdfs::exists(out); }));
    EXPECT_EQ(read(out), "one\ntwo words\n;\ntouch\n" + marker.string() + "\n&&\n$(touch\n" + marker.string() +
                             ")\n`id`\n|\ncat\n>\n/tmp/x\n");
    EXPECT_FALSE(stdfs::exists(marker));
}

TEST(LinuxUninstaller, ExplainsWhatCannotBeStarted) {
    dw::testing::TempTree tree;
    const auto plain = tree.file_with("not-executable", "data");
    GioProcessLauncher launcher;
    FakeKnownFolders folders;
    LinuxAppCatalog catalog(folders, &launcher);
    const std::pair<std::string, std::string> cases[] = {
        {"/nonexistent/uninstall --all", "The uninstaller was not found: /nonexistent/uninstall"},
        {plain.string(), "The uninstaller was not found: " + plain.string()},
        {"no-such-program-dustwick-test", "The uninstaller was not found: no-such-program-dustwick-test"},
        {"flatpak uninstall 'unterminated", "The uninstall command could not be read: "},
        {" ", "There is no uninstall command to run."},
    };
    for (const auto& [command, error] : cases) {
        auto started = catalog.run_uninstaller(command);
        ASSERT_FALSE(started.has_value()) << command;
        EXPECT_EQ(started.error().substr(0, error.size()), error) << started.error();
    }

    // A folder is shown in the file manager instead.
    FakeProcessLauncher fake;
    LinuxAppCatalog with_fake(folders, &fake);
    ASSERT_TRUE(with_fake.run_uninstaller(tree.root().string()).has_value());
    EXPECT_EQ(fake.opened(), std::vector<stdfs::path>{tree.root()});
    EXPECT_TRUE(fake.started().empty());
}

}  // namespace
}  // namespace dw
