#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fs/linux/tree_removal.hpp"
#include "fs/removal.hpp"
#include "testing/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using dw::fs::RemovalOutcome;

bool exists_no_follow(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

TEST(RemoveFile, DeletesReadOnlyFilesAndLinksWithoutTheirTargets) {
    dw::testing::TempTree tree;
    const auto read_only = tree.file("ro.bin", 1000);
    ::chmod(read_only.c_str(), 0444);
    const auto target = tree.file("target/keep.bin", 50);
    const auto link = tree.link("link", tree / "target");

    const RemovalOutcome file = dw::fs::remove_file(read_only);
    EXPECT_TRUE(file.removed);
    EXPECT_EQ(file.freed_bytes, 1000u);
    EXPECT_FALSE(exists_no_follow(read_only));

    const RemovalOutcome removed_link = dw::fs::remove_permanently(link);
    EXPECT_TRUE(removed_link.removed);
    EXPECT_EQ(removed_link.freed_bytes, 0u);
    EXPECT_FALSE(exists_no_follow(link));
    EXPECT_TRUE(fs::exists(target));

    EXPECT_FALSE(dw::fs::remove_file(tree / "target").removed);  // a folder is not a file
    EXPECT_FALSE(dw::fs::remove_permanently(tree / "missing").removed);
    EXPECT_FALSE(dw::fs::remove_tree_permanently(target).removed);  // a file is not a folder
    EXPECT_TRUE(fs::exists(target));
}

TEST(RemoveTree, RemovesContentsFirstAndCountsFileSizesButNotLinks) {
    dw::testing::TempTree tree;
    dw::testing::TempTree outside;
    const auto kept = outside.file("kept.bin", 77);
    tree.file("victim/a.bin", 100);
    tree.file("victim/sub/b.bin", 200);
    tree.file("victim/sub/deeper/c.bin", 300);
    ::chmod((tree / "victim/sub/b.bin").c_str(), 0444);
    tree.folder("victim/empty");
    tree.link("victim/sub/out", outside.root());
    tree.link("victim/out-file", kept);

    const RemovalOutcome outcome = dw::fs::remove_permanently(tree / "victim");
    EXPECT_TRUE(outcome.removed);
    EXPECT_EQ(outcome.freed_bytes, 600u);
    EXPECT_FALSE(exists_no_follow(tree / "victim"));
    EXPECT_TRUE(fs::exists(kept));
}

TEST(RemoveTree, TreeDeeperThanTheDescriptorBudgetIsRemoved) {
    dw::testing::TempTree tree;
    fs::path relative = "deep";
    for (int i = 0; i < 250; ++i) {
        tree.file(relative / "f", 2);
        relative /= "d";
    }
    const RemovalOutcome outcome = dw::fs::remove_tree_permanently(tree / "deep");
    EXPECT_TRUE(outcome.removed);
    EXPECT_EQ(outcome.freed_bytes, 500u);
    EXPECT_FALSE(exists_no_follow(tree / "deep"));
}

// A folder holding an entry that cannot be deleted: the rest goes, its bytes count, the folder
// stays and fails. Root may delete anything, so the removal runs as an unprivileged user.
TEST(RemoveTree, UndeletableEntryFailsTheFolderButRemovedBytesStayCounted) {
    if (!dw::testing::running_as_root()) GTEST_SKIP() << "needs root to create a folder the test user cannot change";
    dw::testing::TempTree tree;
    tree.file("victim/a.bin", 10);
    tree.file("victim/sub/b.bin", 20);
    tree.file("victim/locked/c.bin", 40);
    dw::testing::give_to_unprivileged(tree / "victim");
    ::chown((tree / "victim/locked").c_str(), 0, 0);  // nobody cannot delete inside it
    std::string failure = dw::testing::run_unprivileged([&]() -> std::string {
        const RemovalOutcome outcome = dw::fs::remove_tree_permanently(tree / "victim");
        if (outcome.removed) return "reported as removed";
        if (outcome.freed_bytes != 30) return "freed " + std::to_string(outcome.freed_bytes);
        return {};
    });
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(fs::exists(tree / "victim/locked/c.bin"));
    EXPECT_FALSE(exists_no_follow(tree / "victim/a.bin"));
    EXPECT_FALSE(exists_no_follow(tree / "victim/sub"));
}

// A folder on the way that the user may enter but not list (a 0711 home, a shared tree) does not
// stop the removal of what the user owns below it. Root passes every permission check, so the
// removal runs as an unprivileged user.
TEST(RemovePermanently, FoldersOnTheWayNeedNoReadPermission) {
    if (!dw::testing::running_as_root()) GTEST_SKIP() << "needs root to make a folder the test user cannot list";
    dw::testing::TempTree tree;
    tree.file("home/mine/file.bin", 10);
    tree.file("home/mine/folder/inner.bin", 20);
    dw::testing::give_to_unprivileged(tree / "home/mine");
    ::chmod((tree / "home").c_str(), 0711);  // root's, enter only
    std::string failure = dw::testing::run_unprivileged([&]() -> std::string {
        std::string problems;
        for (const char* name : {"home/mine/file.bin", "home/mine/folder"}) {
            const RemovalOutcome outcome = dw::fs::remove_permanently(tree / name);
            if (!outcome.removed) problems += std::string(name) + " not removed (" + std::strerror(errno) + "); ";
        }
        return problems;
    });
    EXPECT_EQ(failure, "");
    EXPECT_FALSE(exists_no_follow(tree / "home/mine/file.bin"));
    EXPECT_FALSE(exists_no_follow(tree / "home/mine/folder"));
}

// A subfolder swapped for a link between its listing and its opening must not lead the removal
// into the link's target.
TEST(RemoveTree, SubfolderSwappedForALinkDuringRemovalIsNotFollowed) {
    dw::testing::TempTree tree;
    dw::testing::TempTree outside;
    const auto precious = outside.file("precious.bin", 64);
    tree.file("victim/a.bin", 10);
    tree.file("victim/sub/b.bin", 20);
    bool swapped = false;

    dw::fs::linux_impl::ParentFolder parent;
    ASSERT_TRUE(dw::fs::linux_impl::open_parent_folder(tree / "victim", parent));
    const RemovalOutcome outcome = dw::fs::linux_impl::remove_tree_at(
        parent.fd.get(), parent.name.c_str(), (tree / "victim").native(), [&](const dw::fs::WalkItem& item) {
            if (item.name != "sub" || swapped) return;
            swapped = true;
            fs::rename(tree / "victim/sub", tree / "moved-sub");
            fs::create_directory_symlink(outside.root(), tree / "victim/sub");
        });
    EXPECT_TRUE(swapped);
    EXPECT_FALSE(outcome.removed);
    EXPECT_TRUE(fs::exists(precious));
    EXPECT_TRUE(fs::exists(tree / "moved-sub/b.bin"));
    EXPECT_FALSE(exists_no_follow(tree / "victim/a.bin"));
}

// The checked path itself, or a folder above it, replaced by a link after the caller's check.
TEST(RemoveTree, PathSwappedForALinkAfterTheCheckDoesNotReachTheTarget) {
    dw::testing::TempTree tree;
    dw::testing::TempTree outside;
    const auto precious = outside.file("victim/precious.bin", 64);
    tree.file("parent/victim/a.bin", 10);
    const fs::path checked = tree / "parent/victim";

    fs::rename(tree / "parent", tree / "old-parent");
    fs::create_directory_symlink(outside.root(), tree / "parent");
    EXPECT_FALSE(dw::fs::remove_permanently(checked).removed);
    EXPECT_TRUE(fs::exists(precious));

    fs::remove(tree / "parent");
    fs::rename(tree / "old-parent", tree / "parent");
    fs::rename(checked, tree / "parent/old-victim");
    fs::create_directory_symlink(outside / "victim", checked);
    const RemovalOutcome outcome = dw::fs::remove_permanently(checked);
    EXPECT_TRUE(outcome.removed);  // the link itself goes
    EXPECT_EQ(outcome.freed_bytes, 0u);
    EXPECT_FALSE(exists_no_follow(checked));
    EXPECT_TRUE(fs::exists(precious));
}

TEST(RemovalBatch, RemovesEntriesOfOneFolderAndTheNextAsRemovePermanentlyDoes) {
    dw::testing::TempTree tree;
    const fs::path a = tree.file("one/a.bin", 10);
    const fs::path b = tree.file("one/b.bin", 20);
    tree.file("one/sub/c.bin", 30);
    const fs::path d = tree.file("two/d.bin", 40);
    tree.link("one/link", tree / "two");
    dw::fs::RemovalBatch batch;
    const std::vector<std::pair<fs::path, RemovalOutcome>> cases{
        {a, {true, 10}},
        {b, {true, 20}},
        {tree / "one/sub", {true, 30}},
        {tree / "one/link", {true, 0}},  // the link goes, not what it points to
        {tree / "one/missing", {false, 0}},
        {d, {true, 40}},
        {b, {false, 0}},  // back to a folder opened before, the entry already gone
    };
    for (const auto& [path, want] : cases) {
        const RemovalOutcome got = batch.remove(path);
        EXPECT_EQ(got.removed, want.removed) << path;
        EXPECT_EQ(got.freed_bytes, want.freed_bytes) << path;
    }
    EXPECT_TRUE(fs::exists(tree / "two"));
    EXPECT_TRUE(fs::is_empty(tree / "one"));
}

// The folder held open since its first entry: a link put in its place afterwards leads nowhere.
TEST(RemovalBatch, FolderSwappedForALinkAfterItWasOpenedDoesNotReachTheTarget) {
    dw::testing::TempTree tree;
    dw::testing::TempTree outside;
    const auto precious = outside.file("precious.bin", 64);
    const fs::path first = tree.file("folder/first.bin", 1);
    tree.file("folder/precious.bin", 2);
    dw::fs::RemovalBatch batch;
    EXPECT_TRUE(batch.remove(first).removed);
    fs::rename(tree / "folder", tree / "moved");
    fs::create_directory_symlink(outside.root(), tree / "folder");
    batch.remove(tree / "folder/precious.bin");
    EXPECT_TRUE(fs::exists(precious));
}

TEST(MeasureTree, SumsFilesBeneathWithoutFollowingLinks) {
    dw::testing::TempTree tree;
    dw::testing::TempTree outside;
    outside.file("big.bin", 5000);
    tree.file("m/a.bin", 100);
    tree.file("m/sub/b.bin", 23);
    tree.link("m/out", outside.root());
    tree.link("m/out-file", outside / "big.bin");
    EXPECT_EQ(dw::fs::measure_tree(tree / "m"), 123u);
    EXPECT_EQ(dw::fs::measure_tree(tree / "m/a.bin"), 100u);
    EXPECT_EQ(dw::fs::measure_tree(tree / "m/out"), 0u);
    EXPECT_EQ(dw::fs::measure_tree(tree / "missing"), 0u);
}

}  // namespace
