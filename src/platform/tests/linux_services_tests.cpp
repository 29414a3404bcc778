// The Linux services against the real system: known folders, launch at login, the program's
// desktop files and the running executable's path.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_environment.hpp"
#include "platform/fake/fake_known_folders.hpp"
#include "platform/linux/xdg_autostart.hpp"
#include "platform/linux/xdg_known_folders.hpp"
#include "platform/program_files.hpp"
#include "platform/service_set.hpp"
#include "testing/temp_tree.hpp"

namespace dw {
namespace {
namespace fs = std::filesystem;

TEST(XdgKnownFolders, FollowsTheBaseDirectoryVariables) {
    FakeEnvironment env{{"HOME", "/home/ann"}};
    XdgKnownFolders folders(env);
    EXPECT_EQ(*folders.find(KnownFolder::Profile), "/home/ann");
    EXPECT_EQ(*folders.find(KnownFolder::RoamingAppData), "/home/ann/.config");
    EXPECT_EQ(*folders.find(KnownFolder::Cache), "/home/ann/.cache");
    EXPECT_EQ(*folders.find(KnownFolder::LocalAppData), "/home/ann/.local/share");
    EXPECT_EQ(*folders.find(KnownFolder::Downloads), "/home/ann/Downloads");
    EXPECT_EQ(folders.temp_dir(), "/tmp");

    env.set("XDG_CONFIG_HOME", "/cfg");
    env.set("XDG_CACHE_HOME", "relative/ignored");
    env.set("TMPDIR", "/scratch");
    EXPECT_EQ(*folders.find(KnownFolder::RoamingAppData), "/cfg");
    EXPECT_EQ(*folders.find(KnownFolder::Cache), "/home/ann/.cache");
    EXPECT_EQ(folders.temp_dir(), "/scratch");
}

TEST(XdgKnownFolders, ReadsTheDownloadFolderFromUserDirs) {
    dw::testing::TempTree dir;
    const fs::path home = dir / "home" / "ann";
    FakeEnvironment env{{"HOME", home.string()}, {"XDG_CONFIG_HOME", (dir / "cfg").string()}};
    struct Case {
        std::string user_dirs;
        std::optional<fs::path> downloads;
    };
    for (const Case& c : {
             Case{"# c\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n", home / "Téléchargements"},
             Case{"XDG_DOWNLOAD_DIR=\"/data/dl\"", fs::path("/data/dl")},
             Case{"XDG_DESKTOP_DIR=\"$HOME/Desktop\"", home / "Downloads"},
             Case{"XDG_DOWNLOAD_DIR=\"relative\"", home / "Downloads"},
             // Home (how xdg-user-dirs switches a folder off) or above it: no Downloads folder.
             Case{"XDG_DOWNLOAD_DIR=\"$HOME/\"", std::nullopt},
             Case{"XDG_DOWNLOAD_DIR=\"$HOME\"", std::nullopt},
             Case{"XDG_DOWNLOAD_DIR=\"$HOME/..\"", std::nullopt},
             Case{"XDG_DOWNLOAD_DIR=\"" + home.string() + "\"", std::nullopt},
             Case{"XDG_DOWNLOAD_DIR=\"/\"", std::nullopt},
         }) {
        dw::testing::write_file(dir / "cfg" / "user-dirs.dirs", c.user_dirs);
        EXPECT_EQ(XdgKnownFolders(env).find(KnownFolder::Downloads), c.downloads) << c.user_dirs;
    }
}

TEST(XdgAutostart, WritesAndRemovesTheLoginEntry) {
    dw::testing::TempTree dir;
    FakeKnownFolders folders;
    folders.set(KnownFolder::RoamingAppData, dir.root());
    XdgAutostart autostart(folders, "/opt/dust wick/bin/dustwick");
    auto entry = dir / "autostart" / "dustwick.desktop";

    ASSERT_TRUE(autostart.enable().has_value());
    std::string text = dw::testing::read_file(entry);
    EXPECT_NE(text.find("Exec=\"/opt/dust wick/bin/dustwick\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos);
    ASSERT_TRUE(autostart.enable().has_value());  // again: still one entry, the same
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(entry.parent_path())) entries.push_back(e.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"dustwick.desktop"});
    EXPECT_EQ(dw::testing::read_file(entry), text);

    ASSERT_TRUE(autostart.disable().has_value());
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(autostart.disable().has_value());  // nothing left to remove
}

TEST(XdgAutostart, QuotesTheExecutableForTheExecLine) {
    struct Case {
        const char* executable;
        const char* exec_line;
    };
    for (const Case& c : {
             Case{"/opt/dustwick", R"(Exec="/opt/dustwick")"},
             Case{"/opt/a\"b`c$d\\e", R"(Exec="/opt/a\\"b\\`c\\$d\\\\e")"},
             // A percent sign is a field code to the launcher unless doubled.
             Case{"/opt/100%/dust%wick", R"(Exec="/opt/100%%/dust%%wick")"},
         }) {
        std::string text = autostart_entry_text(c.executable);
        EXPECT_NE(text.find(std::string("\n") + c.exec_line + "\n"), std::string::npos) << text;
    }
}

TEST(XdgAutostart, NamesTheIconWhenThereIsOne) {
    struct Case {
        std::string_view icon;
        std::string_view line;  // empty: no Icon line at all
    };
    for (const Case& c : {
             Case{"com.hollowmere.Dustwick", "\nIcon=com.hollowmere.Dustwick\n"},
             // A line break in a build folder's path must not start a key of its own.
             Case{"/b/new\nline\\x.svg", "\nIcon=/b/new\\nline\\\\x.svg\n"},
             Case{"", ""},
         }) {
        std::string text = autostart_entry_text("/usr/bin/dustwick", c.icon);
        if (c.line.empty()) {
            EXPECT_EQ(text.find("Icon="), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find(c.line), std::string::npos) << text;
        }
        EXPECT_NE(text.find("\nExec=\"/usr/bin/dustwick\"\n"), std::string::npos) << text;
    }
}

// Where the program's desktop files are, from where its executable lives: the installed copies
// beside ../share, else the icon a build folder has rendered, else none.
TEST(ProgramFiles, DecidesFromWhereTheExecutableLives) {
    const ProgramLayout layout{"org.example.Tool", "pkg/share"};
    const fs::path icon = "icons/hicolor/scalable/apps/org.example.Tool.svg";
    const fs::path entry = "applications/org.example.Tool.desktop";
    struct Case {
        const char* name;
        std::vector<fs::path> files;
        fs::path executable;
        ProgramFiles::Origin origin;
        fs::path icon_file;  // relative to the tree; empty for none
    };
    using O = ProgramFiles::Origin;
    const std::vector<Case> cases = {
        {"installed",
         {"usr/share" / entry, "usr/share" / icon},
         "usr/bin/tool",
         O::Installed,
         "usr/share" / icon},
        {"installed without its menu entry", {"usr/share" / icon}, "usr/bin/tool", O::None, {}},
        {"installed without its icon", {"usr/share" / entry}, "usr/bin/tool", O::None, {}},
        {"in a build folder",
         {"build/CMakeCache.txt", "build/pkg/share" / icon},
         "build/src/shell/tool",
         O::Build,
         "build/pkg/share" / icon},
        {"in a build folder that has not rendered the icon",
         {"build/CMakeCache.txt"},
         "build/src/shell/tool",
         O::None,
         {}},
        {"installed into a folder inside a build",
         {"build/CMakeCache.txt", "build/pkg/share" / icon, "build/stage/share" / entry,
          "build/stage/share" / icon},
         "build/stage/bin/tool",
         O::Installed,
         "build/stage/share" / icon},
        {"a copy anywhere else",
         {"build/CMakeCache.txt", "build/pkg/share" / icon},
         "home/bin/tool",
         O::None,
         {}},
    };
    for (const Case& c : cases) {
        dw::testing::TempTree dir;
        for (const fs::path& file : c.files) dw::testing::write_file(dir / file, "x");
        ProgramFiles found = locate_program_files(dir / c.executable, layout);
        EXPECT_EQ(found.origin, c.origin) << c.name;
        EXPECT_EQ(found.desktop_id, "org.example.Tool") << c.name;
        if (c.icon_file.empty()) {
            EXPECT_FALSE(found.icon_file.has_value()) << c.name;
            EXPECT_EQ(found.icon(), "") << c.name;
        } else {
            EXPECT_EQ(found.icon_file, dir / c.icon_file) << c.name;
            // Installed: named for the theme; from a build: the file itself.
            EXPECT_EQ(found.icon(),
                      c.origin == O::Installed ? "org.example.Tool" : (dir / c.icon_file).string())
                << c.name;
        }
    }
    EXPECT_EQ(locate_program_files("", layout).origin, O::None);
}

// A package upgrade replaces the program's file while it runs; what it names afterwards must be
// the installed path, not the kernel's "(deleted)" name of the old file.
TEST(CurrentExecutable, NamesTheReplacedFileByItsPath) {
    dw::testing::TempTree dir;
    const fs::path program = dir / "bin" / "sleeper";
    fs::create_directories(program.parent_path());
    fs::copy_file("/bin/sleep", program);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(program.c_str(), "sleeper", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    const fs::path link = "/proc/" + std::to_string(pid) + "/exe";
    // The child has started the copy once its link names it.
    for (int i = 0; i < 200 && executable_from_link(link) != program; ++i) usleep(10'000);
    EXPECT_EQ(executable_from_link(link), program);

    fs::remove(program);  // removed: the kernel's name is all there is
    EXPECT_EQ(executable_from_link(link), program.string() + " (deleted)");
    fs::copy_file("/bin/sleep", program);  // upgraded: a new file at the same path
    EXPECT_EQ(executable_from_link(link), program);

    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(executable_from_link("/proc/self/no-such-link"), fs::path());
}

TEST(ProgramFiles, ThisBuildFindsTheIconItRendered) {
    ProgramFiles found = locate_program_files(current_executable());
    ASSERT_EQ(found.origin, ProgramFiles::Origin::Build);
    ASSERT_TRUE(found.icon_file.has_value());
    EXPECT_NE(dw::testing::read_file(*found.icon_file).find("<svg"), std::string::npos);
    EXPECT_EQ(found.icon_file->filename(), found.desktop_id + ".svg");
}

}  // namespace
}  // namespace dw
