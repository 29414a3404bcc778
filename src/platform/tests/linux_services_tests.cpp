#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/atomic_file.hpp"
#include "platform/fake/fake_environment.hpp"
#include "platform/fake/fake_known_folders.hpp"
#include "platform/linux/xdg_autostart.hpp"
#include "platform/linux/xdg_known_folders.hpp"
#include "platform/random.hpp"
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
    EXPECT_EQ(*parse_user_dirs_download("# c\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n", "/h"),
              "/h/Téléchargements");
    EXPECT_EQ(*parse_user_dirs_download("XDG_DOWNLOAD_DIR=\"/data/dl\"", "/h"), "/data/dl");
    EXPECT_EQ(*parse_user_dirs_download("XDG_DOWNLOAD_DIR=\"$HOME/\"", "/h"), "/h");
    EXPECT_FALSE(parse_user_dirs_download("XDG_DESKTOP_DIR=\"$HOME/Desktop\"", "/h").has_value());
    EXPECT_FALSE(parse_user_dirs_download("XDG_DOWNLOAD_DIR=\"relative\"", "/h").has_value());

    dw::testing::TempTree dir;
    dw::testing::write_file(dir / "cfg" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
    FakeEnvironment env{{"HOME", dir.root().string()}, {"XDG_CONFIG_HOME", (dir / "cfg").string()}};
    EXPECT_EQ(*XdgKnownFolders(env).find(KnownFolder::Downloads), dir / "Fetched");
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

TEST(AtomicFile, ReplacesWholeFileOrNothing) {
    dw::testing::TempTree dir;
    auto target = dir / "f.json";
    ASSERT_TRUE(write_file_atomically(target, "first").has_value());
    ASSERT_TRUE(write_file_atomically(target, "second").has_value());
    EXPECT_EQ(dw::testing::read_file(target), "second");
    EXPECT_FALSE(write_file_atomically(dir / "missing" / "f.json", "x").has_value());
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.root())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(RandomSource, MakesFreshLowerCaseHex) {
    auto a = random_hex(16), b = random_hex(16);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 32u);
    EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(*a, *b);
}

}  // namespace
}  // namespace dw
