/*
 * Tests the XDG autostart catalog over a scratch tree: which configuration folders it reads, how
 * user and system entries with the same file name merge, which entries count as switched off or
 * protected, and how switching moves files into and out of the .dustwick-disabled folder or writes
 * a hiding entry in their place. Desktop builds the catalog over a fake known-folders map and a
 * fake environment. Each test writes .desktop files first and then collects or switches through
 * the catalog, reading the files on disk to check the result.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "platform/fake/fake_environment.hpp"
#include "platform/fake/fake_known_folders.hpp"
#include "systools/desktop_entry.hpp"
#include "systools/linux/xdg_startup.hpp"
#include "systools/prepare_uninstall.hpp"
#include "testing/temp_tree.hpp"

namespace dw {
namespace {

namespace stdfs = std::filesystem;

// Builds desktop file text; the extra keys are appended after Exec, so Hidden=true and the like
// fall in the same [Desktop Entry] group.
std::string entry(std::string_view name, std::string_view exec, std::string_view extra = "") {
    return "[Desktop Entry]\nType=Application\nName=" + std::string(name) + "\nExec=" + std::string(exec) + "\n" +
           std::string(extra);
}

// A user configuration folder and two system ones in a scratch tree.
struct Desktop {
    dw::testing::TempTree tree;
    FakeKnownFolders folders;
    FakeEnvironment env;
    // Declared after folders and env, so both exist by the time the catalog is built from them.
    XdgStartupCatalog catalog{folders, env};
    stdfs::path user;

    Desktop() {
        // The user's configuration folder: entries under config/autostart are listed as the user's
        // own and can be switched.
        folders.set(KnownFolder::RoamingAppData, tree / "config");
        // Three entries: the relative one between them is dropped, and etc-a is read before etc-b,
        // so etc-a's entry wins when both have the same file name.
        env.set("XDG_CONFIG_DIRS", (tree / "etc-a").string() + ":relative/ignored:" + (tree / "etc-b").string());
        user = tree.folder("config/autostart");
    }
    // Returns the first item with that name, or null when none matches.
    const StartupItem* find(const std::vector<StartupItem>& items, std::string_view name) const {
        for (const auto& i : items)
            if (i.name == name) return &i;
        return nullptr;
    }
};

// An unset or empty variable gives /etc/xdg; relative and empty entries are dropped, and a
// trailing slash is kept as written.
TEST(XdgStartup, ConfigDirsFollowTheBaseDirectoryRules) {
    FakeEnvironment env;
    EXPECT_EQ(system_config_dirs(env), std::vector<stdfs::path>{"/etc/xdg"});
    env.set("XDG_CONFIG_DIRS", "");
    EXPECT_EQ(system_config_dirs(env), std::vector<stdfs::path>{"/etc/xdg"});
    env.set("XDG_CONFIG_DIRS", "relative:/a::/b/");
    EXPECT_EQ(system_config_dirs(env), (std::vector<stdfs::path>{"/a", "/b/"}));
}

TEST(XdgStartup, ListsUserEntriesAndProtectedSystemEntries) {
    Desktop d;
    d.tree.file_with("config/autostart/editor.desktop", entry("Editor", "editor --background"));
    d.tree.file_with("config/autostart/off.desktop", entry("Switched Off", "off", "Hidden=true\n"));
    d.tree.file_with("config/autostart/gnome-off.desktop", entry("Gnome Off", "g", "X-GNOME-Autostart-enabled=false\n"));
    // Neither the .txt file nor the .lnk file is listed; only .desktop files count as entries.
    d.tree.file_with("config/autostart/notes.txt", "not an entry");
    d.tree.file_with("config/autostart/shortcut.lnk", "Windows only");
    // An entry in the kept-aside folder is still listed, switched off.
    d.tree.file_with("config/autostart/.dustwick-disabled/sync.desktop", entry("Sync", "sync"));
    d.tree.file_with("etc-a/autostart/agent.desktop", entry("Agent", "/usr/libexec/agent"));
    d.tree.file_with("etc-a/autostart/editor.desktop", entry("Editor (system)", "editor"));  // the user's wins
    d.tree.file_with("etc-b/autostart/agent.desktop", entry("Agent (b)", "agent-b"));          // etc-a's wins
    d.tree.file_with("etc-b/autostart/hidden-system.desktop", entry("Hidden System", "h", "Hidden=true\n"));

    // Eight .desktop files give six items: the user's editor.desktop hides etc-a's, and etc-a's
    // agent.desktop hides etc-b's.
    auto items = d.catalog.collect_startup_items();
    std::vector<std::string> names;
    for (const auto& i : items) names.push_back(i.name);
    // The names come back in alphabetical order.
    EXPECT_EQ(names, (std::vector<std::string>{"Agent", "Editor", "Gnome Off", "Hidden System", "Switched Off", "Sync"}));

    const StartupItem* editor = d.find(items, "Editor");
    // A user item's id is the full path of its file.
    EXPECT_EQ(editor->id, (d.user / "editor.desktop").string());
    EXPECT_EQ(editor->command, "editor --background");
    EXPECT_EQ(editor->source, "Startup folder");
    EXPECT_TRUE(editor->enabled);
    EXPECT_FALSE(editor->is_protected);
    // Hidden=true switches a user entry off but does not protect it; both system entries are
    // protected, hidden or not.
    EXPECT_FALSE(d.find(items, "Switched Off")->enabled);
    EXPECT_FALSE(d.find(items, "Switched Off")->is_protected);
    // X-GNOME-Autostart-enabled=false also counts as off.
    EXPECT_FALSE(d.find(items, "Gnome Off")->enabled);
    EXPECT_FALSE(d.find(items, "Sync")->enabled);
    const StartupItem* agent = d.find(items, "Agent");
    EXPECT_EQ(agent->source, "Startup folder (all users)");
    EXPECT_TRUE(agent->enabled);
    EXPECT_TRUE(agent->is_protected);
    EXPECT_FALSE(d.find(items, "Hidden System")->enabled);
    EXPECT_TRUE(d.find(items, "Hidden System")->is_protected);
}

TEST(XdgStartup, SwitchesUserEntriesOnlyByMovingThem) {
    Desktop d;
    const auto editor = d.tree.file_with("config/autostart/editor.desktop", entry("Editor", "editor"));
    const auto hidden = d.tree.file_with("config/autostart/off.desktop", entry("Off", "off", "Hidden=true\n"));
    const auto system = d.tree.file_with("etc-a/autostart/agent.desktop", entry("Agent", "agent"));

    // Switching off moves the file into .dustwick-disabled; switching back on takes the new path
    // as the id.
    ASSERT_TRUE(d.catalog.set_startup_item_enabled(editor.string(), false).has_value());
    const auto aside = d.user / ".dustwick-disabled" / "editor.desktop";
    EXPECT_TRUE(stdfs::exists(aside));
    EXPECT_FALSE(stdfs::exists(editor));
    ASSERT_TRUE(d.catalog.set_startup_item_enabled(aside.string(), true).has_value());
    EXPECT_TRUE(stdfs::exists(editor));

    // An entry that hides itself stays where it is: moving it would uncover a system entry.
    ASSERT_TRUE(d.catalog.set_startup_item_enabled(hidden.string(), false).has_value());
    EXPECT_TRUE(stdfs::exists(hidden));

    // A system entry is refused with the scope error, and its file stays where it is.
    auto refused = d.catalog.set_startup_item_enabled(system.string(), false);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text(), "path outside allowed scope: " + system.string());
    EXPECT_TRUE(stdfs::exists(system));
}

TEST(XdgStartup, SwitchingOffAnEntryThatHidesASystemEntryKeepsBothOff) {
    Desktop d;
    const std::string mine = entry("Editor", "editor --user");
    const auto editor = d.tree.file_with("config/autostart/editor.desktop", mine);
    const auto system = d.tree.file_with("etc-b/autostart/editor.desktop", entry("Editor (system)", "editor"));
    const auto aside = d.user / ".dustwick-disabled" / "editor.desktop";
    // Takes a snapshot of the listing as name, id and state, so each step can be compared whole.
    auto names_and_states = [&] {
        std::vector<std::tuple<std::string, std::string, bool>> out;
        for (const auto& i : d.catalog.collect_startup_items()) out.emplace_back(i.name, i.id, i.enabled);
        return out;
    };
    using Listed = std::vector<std::tuple<std::string, std::string, bool>>;

    // Off: the user's entry is kept aside and one saying Hidden=true takes its place, so the
    // system entry of the same name does not start either. The item is listed once, off.
    ASSERT_TRUE(d.catalog.set_startup_item_enabled(editor.string(), false).has_value());
    // The kept-aside copy is the user's original text, byte for byte.
    EXPECT_EQ(dw::testing::read_file(aside), mine);
    // The file left in the user's folder is a new entry that keeps the name Editor and says it is
    // switched off.
    const auto hiding = read_desktop_entry(dw::testing::read_file(editor));
    EXPECT_TRUE(hiding.switched_off);
    EXPECT_EQ(hiding.name, "Editor");
    // The item is listed by its kept-aside path.
    EXPECT_EQ(names_and_states(), (Listed{{"Editor", aside.string(), false}}));

    // On: the kept entry replaces the hiding one.
    ASSERT_TRUE(d.catalog.set_startup_item_enabled(aside.string(), true).has_value());
    // Switching on brings back the original text unchanged.
    EXPECT_EQ(dw::testing::read_file(editor), mine);
    EXPECT_FALSE(stdfs::exists(aside));
    EXPECT_EQ(names_and_states(), (Listed{{"Editor", editor.string(), true}}));

    // Undoing everything before removal puts the user's entry back in the same way.
    ASSERT_TRUE(d.catalog.set_startup_item_enabled(editor.string(), false).has_value());
    // prepare_uninstall, given only the catalog and empty values for its other arguments, reports
    // the restored entry by name.
    EXPECT_EQ(prepare_uninstall(d.catalog, nullptr, std::nullopt, "").restored_startup_items,
              std::vector<std::string>{"Editor"});
    EXPECT_EQ(dw::testing::read_file(editor), mine);

    // With the kept entry gone, switching the hiding entry on removes it: the system entry starts.
    ASSERT_TRUE(d.catalog.set_startup_item_enabled(editor.string(), false).has_value());
    // With the kept copy removed, only the hiding entry is left, listed off under its own path.
    stdfs::remove(aside);
    EXPECT_EQ(names_and_states(), (Listed{{"Editor", editor.string(), false}}));
    // Switching on deletes the hiding entry, and the listing falls back to the system entry under
    // its own path.
    ASSERT_TRUE(d.catalog.set_startup_item_enabled(editor.string(), true).has_value());
    EXPECT_FALSE(stdfs::exists(editor));
    EXPECT_EQ(names_and_states(), (Listed{{"Editor (system)", system.string(), true}}));

    // An entry the user wrote to hide a system entry is theirs: switching it on deletes nothing.
    const auto own = d.tree.file_with("config/autostart/editor.desktop", entry("Mine", "x", "Hidden=true\n"));
    // This hiding entry was written directly, not left by switching off; switching it on leaves
    // the file in place.
    ASSERT_TRUE(d.catalog.set_startup_item_enabled(own.string(), true).has_value());
    EXPECT_TRUE(stdfs::exists(own));
}

// With no known folders set and a system folder that does not exist, there are no items and no
// startup folders.
TEST(XdgStartup, NoFoldersListNothing) {
    FakeKnownFolders folders;
    FakeEnvironment env{{"XDG_CONFIG_DIRS", "/nonexistent-dustwick-test"}};
    XdgStartupCatalog catalog(folders, env);
    EXPECT_TRUE(catalog.collect_startup_items().empty());
    EXPECT_TRUE(catalog.startup_folders().empty());
}

}  // namespace
}  // namespace dw
