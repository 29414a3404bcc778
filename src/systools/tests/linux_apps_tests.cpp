// The Linux application sources on real folders: AppImages with their menu entries, the clean
// scope's folders, and uninstall commands started as real processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>
#include <tuple>

#include "platform/fake/fake_known_folders.hpp"
#include "platform/fake/fake_process_launcher.hpp"
#include "platform/linux/gio_process_launcher.hpp"
#include "systools/linux/appimage_apps.hpp"
#include "systools/linux/linux_app_catalog.hpp"
#include "testing/temp_tree.hpp"

namespace dw {
namespace {

namespace stdfs = std::filesystem;

// Reads the whole file into a string; a file that cannot be opened yields an empty string, because
// the stream iterator then starts at its end.
std::string read(const stdfs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Polls the condition every 20 ms until it holds or the limit passes, then checks once more, so a
// condition that turns true during the last sleep still counts.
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
    // Only regular files whose names end in .AppImage are listed, and the case of the ending does
    // not matter, as bar.appimage shows. The text file, the symbolic link to Foo and the folder
    // named like an AppImage are all left out, which is why exactly two are expected.
    tree.file("home/Applications/readme.txt", 10);
    tree.link("home/Applications/Linked.AppImage", foo);
    tree.folder("home/Applications/Folder.AppImage");
    const auto menu = tree.folder("data/applications");
    // The quoted Exec path followed by %U must still be recognised as starting Foo; this entry
    // also supplies the name and the X-AppImage-Version.
    const auto entry = tree.file_with("data/applications/appimagekit_1-Foo.desktop",
                                      "[Desktop Entry]\nName=Foo Studio\nX-AppImage-Version=1.2\nExec=\"" +
                                          foo.string() + "\" %U\n");
    // An unquoted Exec with an extra argument also counts as a menu entry for Foo, so Foo ends up
    // with two leftovers.
    const auto second = tree.file_with("data/applications/foo-extra.desktop", "Exec=" + foo.string() + " --safe\n");
    // Starts a different program, so it belongs to no AppImage.
    tree.file_with("data/applications/other.desktop", "Name=Other\nExec=/usr/bin/other\n");

    auto listed = list_appimages(apps, menu);
    ASSERT_EQ(listed.size(), 2u);
    // The listing order is not asserted, so sorting by size, largest first, puts Foo (4000 bytes)
    // at index 0 and bar (1000 bytes) at index 1.
    std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.app_bytes > b.app_bytes; });
    const InstalledApp& f = listed[0];
    EXPECT_EQ(f.id, foo.string());
    EXPECT_EQ(f.path, foo.string());
    EXPECT_EQ(f.name, "Foo Studio");
    EXPECT_EQ(f.version, "1.2");
    EXPECT_EQ(f.app_bytes, 4000u);
    EXPECT_EQ(f.modified_days_ago, 0u);
    // An AppImage has no uninstall command yet is still removable.
    EXPECT_EQ(f.uninstall_command, std::nullopt);
    EXPECT_TRUE(f.removable);
    ASSERT_EQ(f.leftovers.size(), 2u);
    // leftover_bytes is the sum of the sizes of both matching .desktop files.
    EXPECT_EQ(f.leftover_bytes, stdfs::file_size(entry) + stdfs::file_size(second));
    const InstalledApp& b = listed[1];
    // With no menu entry and nothing in its file name to split off, bar takes its name from the
    // file stem, and its version falls back to "Unknown".
    EXPECT_EQ(b.name, "bar");
    EXPECT_EQ(b.version, "Unknown");
    EXPECT_TRUE(b.leftovers.empty());

    auto json = app_listing_to_json(AppListing{{b}, true, ""});
    // A file just created is 0 days old. The JSON holds a number here, and null for the absent
    // uninstall command.
    EXPECT_EQ(json["apps"][0]["modifiedDaysAgo"], 0);
    EXPECT_TRUE(json["apps"][0]["uninstallCommand"].is_null());
    // A missing applications folder with no menu folder gives an empty list rather than an error.
    EXPECT_TRUE(list_appimages(tree / "missing", std::nullopt).empty());
}

TEST(AppImages, FileNamesWithoutAMenuEntryGiveNameAndVersion) {
    dw::testing::TempTree tree;
    const auto apps = tree.folder("home/Applications");
    tree.file("home/Applications/Fixture_Tool-1.2.3-x86_64.AppImage", 10);
    // A menu entry that names the application but not its version: the file gives the version.
    const auto named = tree.file("home/Applications/Named-4.0-aarch64.AppImage", 20);
    tree.file_with("data/applications/named.desktop", "Name=Named Editor\nExec=" + named.string() + "\n");

    auto listed = list_appimages(apps, tree / "data/applications");
    ASSERT_EQ(listed.size(), 2u);
    std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.app_bytes < b.app_bytes; });
    EXPECT_EQ(listed[0].name, "Fixture Tool");
    EXPECT_EQ(listed[0].version, "1.2.3");
    EXPECT_EQ(listed[1].name, "Named Editor");
    EXPECT_EQ(listed[1].version, "4.0");

    // Each case gives a file stem, the expected name and the expected version. As the cases show,
    // the version begins at the first hyphen followed by a digit, or by v and a digit, with the v
    // dropped. A trailing architecture word, in either case, is removed. Underscores become spaces
    // only when the pattern matches, so "my_tool" keeps its underscore.
    const std::tuple<std::string_view, std::string_view, std::optional<std::string>> cases[] = {
        {"Fixture_Tool-1.2.3-x86_64", "Fixture Tool", "1.2.3"},
        {"Tool-v2.0.1-x86_64", "Tool", "2.0.1"},
        {"Tool-1.0", "Tool", "1.0"},
        {"Tool-x86_64", "Tool", std::nullopt},
        {"Tool-AARCH64", "Tool", std::nullopt},
        {"7-Zip-23.01-x86_64", "7-Zip", "23.01"},
        {"Some-App-2.4-beta-1-i386", "Some-App", "2.4-beta-1"},
        {"Editor-24.02.1-build-7fa3-x86_64", "Editor", "24.02.1-build-7fa3"},
        // No part of the pattern: the file name stays as it is.
        {"my_tool", "my_tool", std::nullopt},
        {"Some-App", "Some-App", std::nullopt},
        {"x86_64", "x86_64", std::nullopt},
        {"-1.0", "-1.0", std::nullopt},
        {"", "", std::nullopt},
    };
    // Streaming the stem after each expectation names the failing case in the test output.
    for (const auto& [stem, name, version] : cases) {
        const auto read = appimage_file_name(stem);
        EXPECT_EQ(read.name, name) << stem;
        EXPECT_EQ(read.version, version) << stem;
    }
}

TEST(AppImages, CleanScopeIsExactlyTheFoldersTheListingOffers) {
    dw::testing::TempTree tree;
    FakeKnownFolders folders;
    folders.set(KnownFolder::Profile, tree / "home");
    folders.set(KnownFolder::LocalAppData, tree / "home/.local/share");
    tree.folder("home/Library");  // the Windows build's candidate means nothing here
    // Only existing folders count, and Library under the home is not among the candidates, so
    // while none of the three folders exists the scope is empty.
    EXPECT_TRUE(linux_app_clean_roots(folders).empty());
    tree.folder("home/Applications");
    tree.folder("home/.var/app");
    tree.folder("home/.local/share/applications");
    // The roots come back in this fixed order, not in the order the folders were created.
    EXPECT_EQ(linux_app_clean_roots(folders),
              (std::vector<stdfs::path>{tree / "home/Applications", tree / "home/.var/app",
                                        tree / "home/.local/share/applications"}));
}

TEST(LinuxUninstaller, StartsTheProgramWithItsWordsAndNeverAShell) {
    dw::testing::TempTree tree;
    // The script prints each argument on its own line into a temporary file, then renames that
    // file. The output file therefore appears only once it is complete, and wait_for never reads
    // half of it. The space in the path checks that the quoted first word stays one word.
    const auto script = tree.file_with("bin dir/record args.sh",
                                       "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.out.tmp\"\n"
                                       "mv \"$0.out.tmp\" \"$0.out\"\n");
    // owner_all gives the owner read, write and execute, and execute is needed to start the
    // script.
    stdfs::permissions(script, stdfs::perms::owner_all);
    const auto marker = tree / "must-not-exist";
    GioProcessLauncher launcher;
    FakeKnownFolders folders;
    LinuxAppCatalog catalog(folders, &launcher);

    // Mixes a quoted program path with shell operators, command substitutions and a redirection;
    // each must arrive at the script as literal text.
    const std::string command = "'" + script.string() + "' one \"two words\" ; touch " + marker.string() +
                                " && $(touch " + marker.string() + ") `id` | cat > /tmp/x";
    ASSERT_TRUE(catalog.run_uninstaller(command).has_value());
    const auto out = stdfs::path(script.string() + ".out");
    // run_uninstaller returns once this program is started, not when it ends, so the test waits
    // for the output file.
    ASSERT_TRUE(wait_for([&] { return stdfs::exists(out); }));
    // Double quotes group "two words" into one argument, while every operator and substitution is
    // passed on word by word as plain text.
    EXPECT_EQ(read(out), "one\ntwo words\n;\ntouch\n" + marker.string() + "\n&&\n$(touch\n" + marker.string() +
                             ")\n`id`\n|\ncat\n>\n/tmp/x\n");
    // If a shell had run the command, either touch would have created the marker.
    EXPECT_FALSE(stdfs::exists(marker));
}

TEST(LinuxUninstaller, WaitsForFlatpakAndReportsHowItEnded) {
    dw::testing::TempTree tree;
    GioProcessLauncher launcher;
    FakeKnownFolders folders;
    LinuxAppCatalog catalog(folders, &launcher);
    // Start of every failure message; the exit status or signal and the last line of output follow
    // it.
    const std::string failed = "Flatpak could not remove the application (";
    // A stand-in named "flatpak": how it ends, and what the removal then replies (empty: success).
    const std::pair<std::string, std::string> cases[] = {
        {"echo 'Uninstalling...'; sleep 0.3; touch \"$0.done\"", ""},
        {"echo 'Uninstalling...'; echo 'error: app/a.b not installed' >&2; exit 1",
         failed + "exit status 1): error: app/a.b not installed"},
        {"echo 'error: first' >&2; echo 'Last words'; printf '\\n  \\n'; exit 3", failed + "exit status 3): Last words"},
        {"printf 'Removing 10%%\\rRemoving 90%%\\r'; exit 2", failed + "exit status 2): Removing 90%"},
        {"exit 4", failed + "exit status 4)."},
        {"kill -9 $$", failed + "stopped by signal 9)."},
    };
    int n = 0;
    for (const auto& [body, error] : cases) {
        // Each case gets its own numbered folder because the file itself must keep the name
        // flatpak, which is what makes the catalog wait for it.
        const auto program = tree.file_with("case" + std::to_string(n++) + "/flatpak", "#!/bin/sh\n" + body + "\n");
        stdfs::permissions(program, stdfs::perms::owner_all);
        auto removed = catalog.run_uninstaller("'" + program.string() + "' uninstall --user -y app/a.b");
        if (error.empty()) {
            EXPECT_TRUE(removed.has_value()) << body << ": " << removed.error();
            // The script touches .done only after a 0.3 s sleep, so finding the file right away
            // proves the call waited for the process to end.
            EXPECT_TRUE(stdfs::exists(program.string() + ".done")) << "replied before the removal ended";
        } else {
            ASSERT_FALSE(removed.has_value()) << body;
            // The reported line is the last non-blank one across stdout and stderr. A stderr line
            // written last wins, the blank lines after "Last words" are skipped, and \r splits
            // progress updates so that only "Removing 90%" remains. With no output at all, the
            // message ends in a full stop.
            EXPECT_EQ(removed.error(), error);
        }
    }
    // Lines may end in \r\n. A byte that is not valid UTF-8 becomes the UTF-8 replacement
    // character, and trailing spaces and whitespace-only lines are dropped.
    EXPECT_EQ(last_output_line("done\r\n\xff bad \r\n\t\n"), "\xEF\xBF\xBD bad");
    // Output made only of whitespace yields an empty line.
    EXPECT_EQ(last_output_line(" \n\r"), "");
}

// Whoever holds dustwick-web's token may delete files, so no program it starts may inherit it,
// whether it is waited for (Flatpak) or not.
TEST(LinuxUninstaller, NoProgramStartedInheritsTheWebToken) {
    dw::testing::TempTree tree;
    GioProcessLauncher launcher;
    FakeKnownFolders folders;
    LinuxAppCatalog catalog(folders, &launcher);
    // The final 1 overwrites any value already set; the test process holds the token while the
    // programs it starts must not.
    ASSERT_EQ(setenv("DUSTWICK_WEB_TOKEN", "feedface", 1), 0);
    const std::string dump = "#!/bin/sh\nenv > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n";
    const auto started = tree.file_with("started/uninstall", dump);
    const auto waited = tree.file_with("waited/flatpak", dump);
    // One program is started without waiting, the other is named flatpak and waited for. Both dump
    // their environment with the same write-then-rename step used above.
    for (const auto& program : {started, waited}) {
        stdfs::permissions(program, stdfs::perms::owner_all);
        ASSERT_TRUE(catalog.run_uninstaller("'" + program.string() + "' uninstall").has_value()) << program;
        const auto out = stdfs::path(program.string() + ".out");
        ASSERT_TRUE(wait_for([&] { return stdfs::exists(out); })) << program;
        const std::string env = read(out);
        // HOME being present shows that the environment is passed on, not emptied.
        EXPECT_NE(env.find("HOME="), std::string::npos) << env;
        EXPECT_EQ(env.find("feedface"), std::string::npos) << program;
    }
    unsetenv("DUSTWICK_WEB_TOKEN");
}

TEST(LinuxUninstaller, ExplainsWhatCannotBeStarted) {
    dw::testing::TempTree tree;
    // A file without execute permission is reported as not found, the same as a missing path.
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
    // Only the start of each message is compared, because the message for the unterminated quote
    // goes on past the prefix given here. A command made only of whitespace counts as no command.
    for (const auto& [command, error] : cases) {
        auto started = catalog.run_uninstaller(command);
        ASSERT_FALSE(started.has_value()) << command;
        EXPECT_EQ(started.error().substr(0, error.size()), error) << started.error();
    }

    // A folder is shown in the file manager instead.
    FakeProcessLauncher fake;
    LinuxAppCatalog with_fake(folders, &fake);
    // A command naming an existing folder is opened rather than started, and nothing is run.
    ASSERT_TRUE(with_fake.run_uninstaller(tree.root().string()).has_value());
    EXPECT_EQ(fake.opened(), std::vector<stdfs::path>{tree.root()});
    EXPECT_TRUE(fake.started().empty());
}

}  // namespace
}  // namespace dw
