// Permanent removal and measuring on real folders, the same cases on every system: each call
// removes only its kind, trees go contents first with their file sizes counted, links are removed
// and never followed, and an entry swapped for something else while or after it was checked
// leads nowhere. What only one system has is in linux_removal_tests.cpp and
// windows_removal_tests.cpp.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fs/removal.hpp"
#include "fs/removal_hook.hpp"
#include "fs/tests/tree_fixture.hpp"
#include "testing/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using dw::fs::RemovalOutcome;
using dw::fs::testing::exists_no_follow;
using dw::fs::testing::links_work;
using dw::fs::testing::native;

using Removal = RemovalOutcome (*)(const fs::path&);

TEST(RemoveEntry, EachCallRemovesOnlyTheKindItIsFor) {
    dw::testing::TempTree tree;
    dw::fs::testing::make_read_only(tree.file("ro.bin", 1000));
    tree.file("plain.bin", 30);
    tree.file("folder/keep.bin", 50);
    if (links_work()) {
        tree.link("folder-link", tree / "folder");
        tree.link("file-link", tree / "folder/keep.bin");
    }
    struct Case {
        const char* call;
        Removal remove;
        fs::path path;
        bool removed;
        std::uint64_t freed;
    };
    std::vector<Case> cases{
        {"remove_file", dw::fs::remove_file, tree / "ro.bin", true, 1000},  // read-only too
        {"remove_permanently", dw::fs::remove_permanently, tree / "plain.bin", true, 30},
        {"remove_file", dw::fs::remove_file, tree / "folder", false, 0},  // a folder is not a file
        {"remove_tree_permanently", dw::fs::remove_tree_permanently, tree / "folder/keep.bin", false, 0},
        {"remove_permanently", dw::fs::remove_permanently, tree / "missing", false, 0},
    };
    if (links_work()) {
        // The link goes, never what it points to, and frees nothing.
        cases.push_back({"remove_permanently", dw::fs::remove_permanently, tree / "folder-link", true, 0});
        cases.push_back({"remove_file", dw::fs::remove_file, tree / "file-link", true, 0});
    }
    for (const auto& c : cases) {
        const RemovalOutcome got = c.remove(c.path);
        EXPECT_EQ(got.removed, c.removed) << c.call << " " << c.path;
        EXPECT_EQ(got.freed_bytes, c.freed) << c.call << " " << c.path;
        EXPECT_EQ(exists_no_follow(c.path), !c.removed && c.path.filename() != "missing") << c.call << " " << c.path;
    }
    EXPECT_TRUE(fs::exists(tree / "folder/keep.bin"));
}

TEST(RemoveTree, RemovesContentsFirstAndCountsFileSizesButNotLinks) {
    dw::testing::TempTree tree;
    dw::testing::TempTree outside;
    const auto kept = outside.file("kept.bin", 77);
    tree.file("victim/a.bin", 100);
    dw::fs::testing::make_read_only(tree.file("victim/sub/b.bin", 200));
    tree.file("victim/sub/deeper/c.bin", 300);
    tree.folder("victim/empty");
    tree.file("neighbour.bin", 7);
    if (links_work()) {
        tree.link("victim/sub/out", outside.root());
        tree.link("victim/out-file", kept);
    }

    const RemovalOutcome outcome = dw::fs::remove_permanently(tree / "victim");
    EXPECT_TRUE(outcome.removed);
    EXPECT_EQ(outcome.freed_bytes, 600u);
    EXPECT_FALSE(exists_no_follow(tree / "victim"));
    EXPECT_TRUE(fs::exists(tree / "neighbour.bin"));
    EXPECT_TRUE(fs::exists(kept));
}

// What can take a folder's place while it is being removed: a link to a folder outside, where
// links can be made, and `other`.
enum class StandIn { Link, File, Folder };

std::vector<StandIn> stand_ins(StandIn other) {
    std::vector<StandIn> all{other};
    if (links_work()) all.push_back(StandIn::Link);
    return all;
}

const char* name_of(StandIn stand_in) {
    switch (stand_in) {
        case StandIn::Link: return "a link";
        case StandIn::File: return "a file";
        case StandIn::Folder: return "another folder";
    }
    return "";
}

// A tree to remove from, and beside it a folder holding "precious.bin" that a stand-in link leads
// to.
struct Scene {
    dw::testing::TempTree tree;
    dw::testing::TempTree outside;
    fs::path precious = outside.file("precious.bin", 64);

    // Moves the folder `relative` of the tree to `moved` and puts `stand_in` where it was: a link
    // to the outside folder, a file, or another folder holding "precious.bin".
    void replace_folder(const fs::path& relative, const fs::path& moved, StandIn stand_in) const {
        const fs::path place = tree / relative;
        fs::rename(place, tree / moved);
        switch (stand_in) {
            case StandIn::Link: fs::create_directory_symlink(outside.root(), place); break;
            case StandIn::File: dw::testing::write_file(place, "a file now"); break;
            case StandIn::Folder: dw::testing::write_file(place / "precious.bin", "a folder now"); break;
        }
    }
};

// A subfolder replaced between its listing and its opening: the removal does not act on what
// took its place, nor go through it.
TEST(RemoveTree, SubfolderSwappedDuringRemovalIsLeftAlone) {
    for (const StandIn stand_in : stand_ins(StandIn::File)) {
        SCOPED_TRACE(name_of(stand_in));
        const Scene scene;
        const dw::testing::TempTree& tree = scene.tree;
        tree.file("victim/a.bin", 10);
        tree.file("victim/sub/b.bin", 20);
        bool swapped = false;
        const RemovalOutcome outcome = dw::fs::remove_tree_watched(tree / "victim", [&](const dw::fs::WalkItem& item) {
            if (item.name == native("sub") && !std::exchange(swapped, true)) {
                scene.replace_folder("victim/sub", "moved-sub", stand_in);
            }
        });
        EXPECT_TRUE(swapped);
        EXPECT_FALSE(outcome.removed);
        EXPECT_EQ(outcome.freed_bytes, 10u);
        EXPECT_TRUE(fs::exists(scene.precious));
        EXPECT_TRUE(exists_no_follow(tree / "victim" / "sub"));
        if (stand_in == StandIn::File) {
            EXPECT_EQ(dw::testing::read_file(tree / "victim" / "sub"), "a file now");
        }
        EXPECT_TRUE(fs::exists(tree / "moved-sub" / "b.bin"));
        EXPECT_FALSE(exists_no_follow(tree / "victim" / "a.bin"));
    }
}

// The checked path itself, or a folder above it, replaced by a link after the caller's check.
TEST(RemoveTree, PathSwappedForALinkAfterTheCheckDoesNotReachTheTarget) {
    if (!links_work()) GTEST_SKIP() << "no links can be made here";
    dw::testing::TempTree tree;
    dw::testing::TempTree outside;
    const auto precious = outside.file("victim/precious.bin", 64);
    tree.file("parent/victim/a.bin", 10);
    const fs::path checked = tree / "parent/victim";

    fs::rename(tree / "parent", tree / "old-parent");
    fs::create_directory_symlink(outside.root(), tree / "parent");
    EXPECT_FALSE(dw::fs::remove_permanently(checked).removed);
    EXPECT_EQ(dw::fs::measure_tree(checked), 0u);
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
    std::vector<std::pair<fs::path, RemovalOutcome>> cases{
        {a, {true, 10}},
        {b, {true, 20}},
        {tree / "one/sub", {true, 30}},
        {tree / "one/missing", {false, 0}},
        {d, {true, 40}},
        {b, {false, 0}},  // back to a folder opened before, the entry already gone
    };
    if (links_work()) {
        tree.link("one/link", tree / "two");
        cases.insert(cases.begin() + 3, {tree / "one/link", {true, 0}});  // the link goes, not what it points to
    }
    dw::fs::RemovalBatch batch;
    for (const auto& [path, want] : cases) {
        const RemovalOutcome got = batch.remove(path);
        EXPECT_EQ(got.removed, want.removed) << path;
        EXPECT_EQ(got.freed_bytes, want.freed_bytes) << path;
    }
    EXPECT_TRUE(fs::exists(tree / "two"));
    EXPECT_TRUE(fs::is_empty(tree / "one"));
}

// The folder is held open since its first entry: whatever is put in its place afterwards is not
// reached.
TEST(RemovalBatch, FolderReplacedAfterItWasOpenedIsNotReached) {
    for (const StandIn stand_in : stand_ins(StandIn::Folder)) {
        SCOPED_TRACE(name_of(stand_in));
        const Scene scene;
        const fs::path first = scene.tree.file("folder/first.bin", 1);
        scene.tree.file("folder/precious.bin", 2);
        dw::fs::RemovalBatch batch;
        EXPECT_TRUE(batch.remove(first).removed);
        scene.replace_folder("folder", "moved", stand_in);
        batch.remove(scene.tree / "folder/precious.bin");
        EXPECT_TRUE(fs::exists(scene.precious));
        EXPECT_TRUE(exists_no_follow(scene.tree / "folder/precious.bin"));
    }
}

TEST(MeasureTree, SumsFilesBeneathWithoutFollowingLinks) {
    dw::testing::TempTree tree;
    dw::testing::TempTree outside;
    outside.file("big.bin", 5000);
    tree.file("m/a.bin", 100);
    tree.file("m/sub/b.bin", 23);
    std::vector<std::pair<fs::path, std::uint64_t>> cases{
        {tree / "m", 123}, {tree / "m/a.bin", 100}, {tree / "missing", 0}};
    if (links_work()) {
        tree.link("m/out", outside.root());
        tree.link("m/out-file", outside / "big.bin");
        tree.link("m-link", tree / "m");
        cases.push_back({tree / "m/out", 0});
        cases.push_back({tree / "m-link/a.bin", 0});  // a link above the entry
    }
    for (const auto& [path, want] : cases) EXPECT_EQ(dw::fs::measure_tree(path), want) << path;
}

}  // namespace
