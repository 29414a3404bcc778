// Flatpak applications read from a real user installation, built offline in the test's own
// folder: a runtime made of busybox, and a tiny application with AppStream data on it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/fake/fake_known_folders.hpp"
#include "platform/linux/gio_process_launcher.hpp"
#include "systools/linux/flatpak_apps.hpp"
#include "systools/linux/flatpak_library.hpp"
#include "systools/linux/linux_app_catalog.hpp"
#include "testing/temp_tree.hpp"

extern char** environ;

namespace dw {
namespace {

namespace stdfs = std::filesystem;

// Runs a tool with its output thrown away; its exit status, or -1 when it could not start.
int run_tool(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void write(const stdfs::path& p, std::string_view text) {
    stdfs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Writes `text` and compresses it in place to "<p>.gz".
bool write_gzip(const stdfs::path& p, std::string_view text) {
    write(p, text);
    return run_tool({"gzip", "-f", p.string()}) == 0;
}

constexpr const char* kAppId = "org.dustwick.Hello";

// The user installation under `root`, with the application installed; an empty text on success,
// else the step that failed.
std::string build_installation(const stdfs::path& root) {
    const std::string repo = (root / "repo").string();
    const stdfs::path runtime = root / "runtime";
    stdfs::create_directories(runtime / "files/bin");
    stdfs::copy_file("/bin/busybox", runtime / "files/bin/busybox");
    stdfs::create_symlink("busybox", runtime / "files/bin/sh");
    write(runtime / "metadata",
          "[Runtime]\nname=org.dustwick.TestPlatform\nruntime=org.dustwick.TestPlatform/x86_64/1\n"
          "sdk=org.dustwick.TestPlatform/x86_64/1\n");
    const stdfs::path app = root / "app";
    const std::vector<std::vector<std::string>> steps_before_app = {
        {"flatpak", "build-export", "--runtime", "--files=files", "--metadata=metadata", repo, runtime.string(), "1"},
        {"flatpak", "--user", "remote-add", "--no-gpg-verify", "local", "file://" + repo},
        {"flatpak", "--user", "install", "-y", "--noninteractive", "local", "runtime/org.dustwick.TestPlatform//1"},
        {"flatpak", "build-init", app.string(), kAppId, "org.dustwick.TestPlatform", "org.dustwick.TestPlatform", "1"},
    };
    for (const auto& step : steps_before_app)
        if (run_tool(step) != 0) return "failed: " + step[1] + " " + step[2];
    write(app / "files/bin/hello", "#!/bin/sh\necho hello\n");
    stdfs::permissions(app / "files/bin/hello", stdfs::perms::owner_all);
    // Name and version reach libflatpak only from compiled AppStream data.
    const bool compressed = write_gzip(app / "files/share/app-info/xmls" / (std::string(kAppId) + ".xml"),
               R"(<?xml version="1.0" encoding="UTF-8"?>
<components version="0.8" origin="local"><component type="desktop"><id>org.dustwick.Hello</id>
<name>Hello Dustwick</name><summary>test</summary>
<releases><release version="2.5.1" timestamp="1700000000"/></releases></component></components>)");
    if (!compressed) return "failed: gzip";
    const std::vector<std::vector<std::string>> steps_after = {
        {"flatpak", "build-finish", "--command=hello", app.string()},
        {"flatpak", "build-export", repo, app.string(), "stable"},
        {"flatpak", "--user", "install", "-y", "--noninteractive", "local", std::string("app/") + kAppId + "//stable"},
    };
    for (const auto& step : steps_after)
        if (run_tool(step) != 0) return "failed: " + step[1] + " " + step[2];
    return "";
}

TEST(Flatpak, ListsARealInstallationAndUninstallsThroughItsCommand) {
    dw::testing::TempTree tree;
    // libflatpak and the flatpak tool both read these; the machine's own installations stay out.
    setenv("FLATPAK_USER_DIR", (tree / "user-installation").c_str(), 1);
    setenv("FLATPAK_SYSTEM_DIR", (tree / "system-installation").c_str(), 1);
    setenv("FLATPAK_CONFIG_DIR", (tree / "flatpak-config").c_str(), 1);
    const std::string built = build_installation(tree / "build");
    ASSERT_EQ(built, "") << "the offline Flatpak fixture could not be built";

    const auto home = tree.folder("home");
    tree.file("home/.var/app/org.dustwick.Hello/config/settings", 1000);
    tree.file("home/.var/app/org.dustwick.Hello/cache/blob", 500);

    auto apps = list_flatpak_apps(home);
    ASSERT_EQ(apps.size(), 1u);
    const InstalledApp& app = apps[0];
    EXPECT_EQ(app.id.rfind("flatpak:user:app/org.dustwick.Hello/", 0), 0u) << app.id;
    EXPECT_EQ(app.name, "Hello Dustwick");
    EXPECT_EQ(app.version, "2.5.1");
    EXPECT_GT(app.app_bytes, 0u);
    EXPECT_TRUE(stdfs::is_directory(app.path)) << app.path;
    EXPECT_EQ(app.modified_days_ago, 0u);
    ASSERT_EQ(app.leftovers.size(), 1u);
    EXPECT_EQ(app.leftovers[0].path, home / ".var/app/org.dustwick.Hello");
    EXPECT_EQ(app.leftovers[0].bytes, 1500u);
    EXPECT_EQ(app.leftovers[0].files, 2u);
    EXPECT_EQ(app.leftover_bytes, 1500u);
    EXPECT_TRUE(app.removable);
    ASSERT_TRUE(app.uninstall_command.has_value());
    EXPECT_EQ(*app.uninstall_command,
              "flatpak uninstall --user -y --noninteractive " + app.id.substr(std::string("flatpak:user:").size()));

    // The listed command, started as a program with its arguments, removes the application.
    FakeKnownFolders folders;
    folders.set(KnownFolder::Profile, home);
    GioProcessLauncher launcher;
    LinuxAppCatalog catalog(folders, &launcher);
    // The removal is waited for: the application is gone when the reply comes.
    ASSERT_TRUE(catalog.run_uninstaller(*app.uninstall_command).has_value());
    EXPECT_TRUE(catalog.list_apps().apps.empty());
    EXPECT_TRUE(stdfs::exists(home / ".var/app/org.dustwick.Hello"));  // the data stays for the user to clean

    // A removal that fails says so, with what Flatpak said last.
    auto again = catalog.run_uninstaller(*app.uninstall_command);
    ASSERT_FALSE(again.has_value());
    const std::string prefix = "Flatpak could not remove the application (exit status 1): ";
    EXPECT_EQ(again.error().substr(0, prefix.size()), prefix);
    EXPECT_GT(again.error().size(), prefix.size()) << again.error();
}

TEST(Flatpak, ListingAHomeWithoutFlatpakWritesNothing) {
    dw::testing::TempTree tree;
    setenv("FLATPAK_USER_DIR", (tree / "home/.local/share/flatpak").c_str(), 1);
    setenv("FLATPAK_SYSTEM_DIR", (tree / "system-installation").c_str(), 1);
    setenv("FLATPAK_CONFIG_DIR", (tree / "flatpak-config").c_str(), 1);
    const auto home = tree.folder("home");
    FakeKnownFolders folders;
    folders.set(KnownFolder::Profile, home);
    folders.set(KnownFolder::LocalAppData, home / ".local/share");
    LinuxAppCatalog catalog(folders, nullptr);

    EXPECT_TRUE(catalog.list_apps().apps.empty());
    std::vector<stdfs::path> entries;
    for (const auto& e : stdfs::recursive_directory_iterator(tree.root())) entries.push_back(e.path());
    EXPECT_EQ(entries, std::vector<stdfs::path>{home});
}

TEST(Flatpak, UninstallCommandsNameTheirInstallation) {
    EXPECT_EQ(flatpak_uninstall_command(true, "user", "app/a.b/x86_64/stable"),
              "flatpak uninstall --user -y --noninteractive app/a.b/x86_64/stable");
    EXPECT_EQ(flatpak_uninstall_command(false, "default", "app/a.b/x86_64/stable"),
              "flatpak uninstall --system -y --noninteractive app/a.b/x86_64/stable");
    EXPECT_EQ(flatpak_uninstall_command(false, "extra disk", "app/a.b/x86_64/it's"),
              "flatpak uninstall '--installation=extra disk' -y --noninteractive 'app/a.b/x86_64/it'\\''s'");
    auto words = split_posix_command(flatpak_uninstall_command(false, "extra disk", "app/a.b/x86_64/it's"));
    ASSERT_TRUE(words.has_value());
    EXPECT_EQ((*words)[2], "--installation=extra disk");
    EXPECT_EQ((*words)[5], "app/a.b/x86_64/it's");
}

// The listing calls libflatpak through a table filled when the library is first needed: a machine
// without it, or with a library lacking one of the functions, gets no table (and so no Flatpak
// applications) rather than one with holes to crash on.
TEST(Flatpak, LibraryLoadsWholeOrNotAtAll) {
    EXPECT_FALSE(load_flatpak_library("libdustwick-absent.so.0").has_value());
    EXPECT_FALSE(load_flatpak_library("libglib-2.0.so.0").has_value());  // opens, but no flatpak_ functions
    const auto real = load_flatpak_library("libflatpak.so.0");
    ASSERT_TRUE(real.has_value());
    EXPECT_NE(real->installation_new_user, nullptr);
    EXPECT_NE(real->installed_ref_get_installed_size, nullptr);
    ASSERT_NE(flatpak_library(), nullptr);
    EXPECT_EQ(flatpak_library(), flatpak_library());
}

}  // namespace
}  // namespace dw
