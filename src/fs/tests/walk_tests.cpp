// The walk on real folders, the same cases on every system: orders, kinds, sizes, depths, names
// and times, roots of every shape, prune and control, links never followed, a missing root.
// What only one system has is in linux_walk_tests.cpp and windows_walk_tests.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fs/tests/tree_fixture.hpp"
#include "fs/walk.hpp"
#include "testing/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using dw::fs::EntryKind;
using dw::fs::WalkControl;
using dw::fs::WalkItem;
using dw::fs::WalkOrder;
using dw::fs::testing::links_work;
using dw::fs::testing::native;
using dw::fs::testing::relative_text;

// Each order-dependent test loops over both orders, so every case runs once parents-first and once
// contents-first.
constexpr WalkOrder kBothOrders[] = {WalkOrder::ParentsFirst, WalkOrder::ContentsFirst};

// One visited item copied into owned values inside the visitor, so the test can inspect it after
// the walk has moved on.
struct Seen {
    std::string path;  // below the walk's root, "/" between names; "" for the root
    EntryKind kind;
    std::uint64_t size;
    std::size_t depth;
    bool error;
};

// The visitor always returns Continue, so every item is recorded in the order the walk yields it,
// error items included. Whether the walk completed is not kept.
std::vector<Seen> walk_all(const fs::path& root, WalkOrder order) {
    std::vector<Seen> seen;
    dw::fs::walk_tree(root, order, [&](const WalkItem& item) {
        seen.push_back({relative_text(root, item), item.kind, item.size, item.depth, item.is_error()});
        return WalkControl::Continue;
    });
    return seen;
}

// Returns the index of the first non-error item with this path, or seen.size() when there is none,
// so callers test for absence by comparing with the size. Error items are skipped because a folder
// that failed to open can be reported as an error item under the folder's own path.
std::size_t position(const std::vector<Seen>& seen, const std::string& path) {
    const auto it = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.path == path && !s.error; });
    return static_cast<std::size_t>(it - seen.begin());
}

// rfind(x, 0) == 0 is a starts-with test against folder + "/", so only entries strictly inside the
// folder count: "sub" itself is not counted, and neither is a sibling such as "subway".
std::size_t count_below(const std::vector<std::string>& seen, const std::string& folder) {
    return static_cast<std::size_t>(
        std::count_if(seen.begin(), seen.end(), [&](const std::string& s) { return s.rfind(folder + "/", 0) == 0; }));
}

// The UTF-8 text relative_text should give for the file made in SetUp from the same characters
// written as a u8 path.
const std::string kUnicodeFile = "caf\u00e9 \u20ac/\u65e5\u672c.txt";

class WalkTree : public ::testing::Test {
protected:
    // Sizes differ per file (10, 20, 30, 40) so the tests can tell files apart by size.
    // "sub/to-outside" points at a folder beside "sub", so following it would add
    // "sub/to-outside/inside.txt". "dangling" points at a name that is never created.
    void SetUp() override {
        tree.file("a.txt", 10);
        tree.file("sub/b.txt", 20);
        tree.file("sub/deep/c.txt", 30);
        tree.folder("empty");
        tree.file("outside-target/inside.txt", 40);
        tree.file(fs::path(u8"caf\u00e9 \u20ac/\u65e5\u672c.txt"), 40);
        if (links_work()) {
            tree.link("sub/to-outside", tree / "outside-target");
            tree.link("dangling", tree / "nowhere");
        }
    }
    // The root, 5 folders, 5 files and, where links can be made, 2 links.
    std::size_t entries() const { return links_work() ? 13 : 11; }

    dw::testing::TempTree tree;
};

// Each pair is a folder and something directly inside it, with "" standing for the root.
// Parents-first must yield the folder earlier, and contents-first must yield it later.
TEST_F(WalkTree, FoldersComeBeforeOrAfterTheirContentsByOrder) {
    const std::vector<std::pair<std::string, std::string>> nesting{
        {"sub", "sub/b.txt"}, {"sub", "sub/deep"}, {"sub/deep", "sub/deep/c.txt"}, {"", "sub"}};
    for (const WalkOrder order : kBothOrders) {
        const auto seen = walk_all(tree.root(), order);
        ASSERT_EQ(seen.size(), entries());
        const bool parents_first = order == WalkOrder::ParentsFirst;
        EXPECT_EQ((parents_first ? seen.front() : seen.back()).path, "");
        for (const auto& [folder, inside] : nesting) {
            const std::size_t outer = position(seen, folder), inner = position(seen, inside);
            // position returns seen.size() for a missing path, so this catches an absent entry
            // before the order is compared.
            ASSERT_LT(std::max(outer, inner), seen.size()) << folder << " / " << inside;
            EXPECT_EQ(outer < inner, parents_first) << folder << " / " << inside;
        }
    }
}

// by_path's operator[] default-constructs a Seen for a path that was never walked, so a missing
// entry fails on its values. Absence is checked with count, which inserts nothing.
TEST_F(WalkTree, ReportsKindsSizesDepthsAndUnicodeNamesWithoutFollowingLinks) {
    std::map<std::string, Seen> by_path;
    for (const auto& s : walk_all(tree.root(), WalkOrder::ParentsFirst)) {
        EXPECT_FALSE(s.error) << s.path;
        by_path[s.path] = s;
    }
    EXPECT_EQ(by_path[""].kind, EntryKind::Directory);
    EXPECT_EQ(by_path[""].depth, 0u);
    EXPECT_EQ(by_path["sub/deep/c.txt"].kind, EntryKind::File);
    EXPECT_EQ(by_path["sub/deep/c.txt"].size, 30u);
    // The depth is 3 here because the root is 0, "sub" is 1, "deep" is 2 and "c.txt" is 3.
    EXPECT_EQ(by_path["sub/deep/c.txt"].depth, 3u);
    EXPECT_EQ(by_path["sub/deep"].kind, EntryKind::Directory);
    EXPECT_EQ(by_path["empty"].kind, EntryKind::Directory);
    EXPECT_EQ(by_path[kUnicodeFile].size, 40u);
    EXPECT_EQ(by_path.count("outside-target/inside.txt"), 1u);
    if (links_work()) {
        EXPECT_EQ(by_path["sub/to-outside"].kind, EntryKind::Link);
        EXPECT_EQ(by_path["dangling"].kind, EntryKind::Link);
        // The link is reported as a Link item and never descended, so nothing is seen beneath it.
        EXPECT_EQ(by_path.count("sub/to-outside/inside.txt"), 0u);
    }
}

// A root given with a separator at its end is the folder; a root that is a file or a link is
// the one item, the link not followed.
TEST_F(WalkTree, RootsOfEveryShape) {
    // Even with a separator appended, relative_text trims it from the root, so the same relative
    // paths come out as for the plain root.
    const auto with_separator = walk_all(fs::path(tree.root().native() + fs::path::preferred_separator),
                                         WalkOrder::ParentsFirst);
    EXPECT_EQ(with_separator.size(), entries());
    EXPECT_NE(position(with_separator, "sub/b.txt"), with_separator.size());

    struct Single {
        fs::path root;
        EntryKind kind;
        std::uint64_t size;
    };
    // A non-folder root yields exactly one item. For a link root the target folder's contents are
    // not walked.
    std::vector<Single> singles{{tree / "a.txt", EntryKind::File, 10}};
    if (links_work()) singles.push_back({tree / "sub/to-outside", EntryKind::Link, 0});
    for (const auto& single : singles) {
        for (const WalkOrder order : kBothOrders) {
            const auto seen = walk_all(single.root, order);
            ASSERT_EQ(seen.size(), 1u) << single.root;
            EXPECT_EQ(seen[0].kind, single.kind) << single.root;
            EXPECT_FALSE(seen[0].error) << single.root;
            // Only files have a size to compare. The 0 given for the link is not checked.
            if (single.kind == EntryKind::File) {
                EXPECT_EQ(seen[0].size, single.size);
            }
        }
    }
}

// The division and multiplication drop what the system cannot keep: 1'600'000'000'123'456'789
// becomes ...456'700 with a step of 100, and stays unchanged with a step of 1.
TEST_F(WalkTree, ItemsCarryTheirNameAndLastWriteTime) {
    // As fine as the system keeps times: whole nanoseconds on Linux, 100 ns ticks on Windows.
    const std::int64_t when = 1'600'000'000'123'456'789 / dw::fs::testing::kTimeStep * dw::fs::testing::kTimeStep;
    dw::testing::set_last_write(tree / "sub" / "b.txt", when);
    bool found = false;
    dw::fs::walk_tree(tree.root(), WalkOrder::ParentsFirst, [&](const WalkItem& item) {
        if (item.name == native("b.txt")) {
            found = true;
            EXPECT_EQ(item.last_write, when);
            EXPECT_EQ(item.to_path(), tree / "sub" / "b.txt");
            // The item's path is NUL-terminated: the character just past its view is NUL, so the
            // item's path can be handed to the system as it is.
            EXPECT_EQ(item.path.data()[item.path.size()], dw::fs::NativeChar{});
        }
        return WalkControl::Continue;
    });
    EXPECT_TRUE(found);
}

// The third argument is the prune test. A pruned "sub" is still visited but nothing below it is,
// and "a.txt" shows the walk went on afterwards.
TEST_F(WalkTree, PruneKeepsTheFolderButNotItsContentsInBothOrders) {
    for (const WalkOrder order : kBothOrders) {
        std::vector<std::string> seen;
        dw::fs::walk_tree(
            tree.root(), order,
            [&](const WalkItem& item) {
                seen.push_back(relative_text(tree.root(), item));
                return WalkControl::Continue;
            },
            [](const WalkItem& item) { return item.name == native("sub"); });
        EXPECT_NE(std::find(seen.begin(), seen.end(), "sub"), seen.end());
        EXPECT_EQ(count_below(seen, "sub"), 0u);
        EXPECT_NE(std::find(seen.begin(), seen.end(), "a.txt"), seen.end());
    }
}

// Pruning at depth 0 stops before the root is opened. Contents-first still visits the root once,
// so both orders count exactly 1.
TEST_F(WalkTree, PruningTheRootYieldsOnlyTheRoot) {
    for (const WalkOrder order : kBothOrders) {
        std::size_t count = 0;
        dw::fs::walk_tree(
            tree.root(), order,
            [&](const WalkItem&) {
                ++count;
                return WalkControl::Continue;
            },
            [](const WalkItem& item) { return item.depth == 0; });
        EXPECT_EQ(count, 1u);
    }
}

// Only the parents-first order is tested, since SkipChildren can act only when a folder is visited
// before its contents. Skipping a subtree is not a stop, so walk_tree still reports completion.
TEST_F(WalkTree, SkipChildrenAndStopAreHonoured) {
    std::vector<std::string> seen;
    const bool completed = dw::fs::walk_tree(tree.root(), WalkOrder::ParentsFirst, [&](const WalkItem& item) {
        seen.push_back(relative_text(tree.root(), item));
        return item.name == native("sub") ? WalkControl::SkipChildren : WalkControl::Continue;
    });
    EXPECT_TRUE(completed);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "sub"), seen.end());
    EXPECT_EQ(count_below(seen, "sub"), 0u);

    for (const WalkOrder order : kBothOrders) {
        std::size_t visits = 0;
        // walk_tree returns false when the visitor stops it. visits staying at 3 shows nothing is
        // visited after Stop.
        const bool stopped = !dw::fs::walk_tree(tree.root(), order, [&](const WalkItem&) {
            return ++visits == 3 ? WalkControl::Stop : WalkControl::Continue;
        });
        EXPECT_TRUE(stopped);
        EXPECT_EQ(visits, 3u);
    }
}

// A missing root yields a single error item rather than an empty walk, with a non-empty system
// text. The text is compared only where kMissingText is non-null.
TEST(WalkErrors, MissingRootIsOneErrorItemWithTheSystemsText) {
    dw::testing::TempTree tree;
    std::vector<WalkItem> items;
    std::string text;
    dw::fs::walk_tree(tree / "missing", WalkOrder::ParentsFirst, [&](const WalkItem& item) {
        items.push_back(item);
        text = item.error_text();
        return WalkControl::Continue;
    });
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].is_error());
    EXPECT_FALSE(text.empty());
    if (dw::fs::testing::kMissingText != nullptr) {
        EXPECT_EQ(text, dw::fs::testing::kMissingText);
    }
}

}  // namespace
