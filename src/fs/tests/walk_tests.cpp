#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fs/walk.hpp"
#include "testing/temp_tree.hpp"

namespace {

using dw::fs::EntryKind;
using dw::fs::WalkControl;
using dw::fs::WalkItem;
using dw::fs::WalkOrder;

struct Seen {
    std::string path;  // relative to the walk's root, "" for the root
    EntryKind kind;
    std::uint64_t size;
    std::size_t depth;
    bool error;
};

std::string relative(const dw::testing::TempTree& tree, const WalkItem& item) {
    const std::string full(item.path);
    const std::string root = tree.root().native();
    return full.size() > root.size() ? full.substr(root.size() + 1) : "";
}

std::vector<Seen> walk_all(const dw::testing::TempTree& tree, WalkOrder order,
                           const std::filesystem::path& start = {}) {
    std::vector<Seen> seen;
    dw::fs::walk_tree(start.empty() ? tree.root() : start, order, [&](const WalkItem& item) {
        seen.push_back({relative(tree, item), item.kind, item.size, item.depth, item.is_error()});
        return WalkControl::Continue;
    });
    return seen;
}

std::size_t position(const std::vector<Seen>& seen, const std::string& path) {
    const auto it = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.path == path && !s.error; });
    return it == seen.end() ? seen.size() : static_cast<std::size_t>(it - seen.begin());
}

class WalkTree : public ::testing::Test {
protected:
    void SetUp() override {
        tree.file("a.txt", 10);
        tree.file("sub/b.txt", 20);
        tree.file("sub/deep/c.txt", 30);
        tree.folder("empty");
        tree.file("outside-target/inside.txt", 40);
        tree.link("sub/to-outside", tree / "outside-target");
        tree.link("dangling", tree / "nowhere");
    }
    dw::testing::TempTree tree;
};

TEST_F(WalkTree, ParentsFirstYieldsEveryFolderBeforeItsContents) {
    const auto seen = walk_all(tree, WalkOrder::ParentsFirst);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().path, "");
    EXPECT_EQ(seen.front().depth, 0u);
    for (const auto& [folder, inside] : std::vector<std::pair<std::string, std::string>>{
             {"sub", "sub/b.txt"}, {"sub", "sub/deep"}, {"sub/deep", "sub/deep/c.txt"}, {"", "sub"}}) {
        EXPECT_LT(position(seen, folder), position(seen, inside)) << folder << " / " << inside;
    }
    EXPECT_EQ(seen.size(), 11u);
}

TEST_F(WalkTree, ContentsFirstYieldsEveryFolderAfterItsContents) {
    const auto seen = walk_all(tree, WalkOrder::ContentsFirst);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().path, "");
    for (const auto& [folder, inside] : std::vector<std::pair<std::string, std::string>>{
             {"sub", "sub/b.txt"}, {"sub", "sub/deep"}, {"sub/deep", "sub/deep/c.txt"}, {"", "sub"}}) {
        EXPECT_GT(position(seen, folder), position(seen, inside)) << folder << " / " << inside;
    }
    EXPECT_EQ(seen.size(), walk_all(tree, WalkOrder::ParentsFirst).size());
}

TEST_F(WalkTree, ReportsKindsSizesDepthsAndDoesNotFollowLinks) {
    const auto seen = walk_all(tree, WalkOrder::ParentsFirst);
    std::map<std::string, Seen> by_path;
    for (const auto& s : seen) {
        EXPECT_FALSE(s.error) << s.path;
        by_path[s.path] = s;
    }
    EXPECT_EQ(by_path["sub/deep/c.txt"].kind, EntryKind::File);
    EXPECT_EQ(by_path["sub/deep/c.txt"].size, 30u);
    EXPECT_EQ(by_path["sub/deep/c.txt"].depth, 3u);
    EXPECT_EQ(by_path["sub/deep"].kind, EntryKind::Directory);
    EXPECT_EQ(by_path["sub/to-outside"].kind, EntryKind::Link);
    EXPECT_EQ(by_path["dangling"].kind, EntryKind::Link);
    EXPECT_EQ(by_path.count("sub/to-outside/inside.txt"), 0u);
    EXPECT_EQ(by_path.count("outside-target/inside.txt"), 1u);
}

TEST_F(WalkTree, RootThatIsALinkIsYieldedAndNotFollowed) {
    const auto seen = walk_all(tree, WalkOrder::ParentsFirst, tree / "sub/to-outside");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, EntryKind::Link);
}

TEST_F(WalkTree, ItemsCarryNameAndNanosecondLastWrite) {
    const std::int64_t when = 1'600'000'000'123'456'789;
    dw::testing::set_last_write(tree / "sub/b.txt", when);
    bool found = false;
    dw::fs::walk_tree(tree.root(), WalkOrder::ParentsFirst, [&](const WalkItem& item) {
        if (item.name == "b.txt") {
            found = true;
            EXPECT_EQ(item.last_write, when);
            EXPECT_EQ(item.to_path(), tree / "sub/b.txt");
            EXPECT_EQ(item.path.data()[item.path.size()], '\0');
        }
        return WalkControl::Continue;
    });
    EXPECT_TRUE(found);
}

TEST_F(WalkTree, PruneKeepsTheFolderButNotItsContentsInBothOrders) {
    for (const auto order : {WalkOrder::ParentsFirst, WalkOrder::ContentsFirst}) {
        std::vector<std::string> seen;
        dw::fs::walk_tree(
            tree.root(), order,
            [&](const WalkItem& item) {
                seen.push_back(relative(tree, item));
                return WalkControl::Continue;
            },
            [](const WalkItem& item) { return item.name == "sub"; });
        EXPECT_NE(std::find(seen.begin(), seen.end(), "sub"), seen.end());
        EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const std::string& s) { return s.rfind("sub/", 0) == 0; }), 0);
        EXPECT_NE(std::find(seen.begin(), seen.end(), "a.txt"), seen.end());
    }
}

TEST_F(WalkTree, PruningTheRootYieldsOnlyTheRoot) {
    std::size_t count = 0;
    dw::fs::walk_tree(
        tree.root(), WalkOrder::ParentsFirst,
        [&](const WalkItem&) {
            ++count;
            return WalkControl::Continue;
        },
        [](const WalkItem& item) { return item.depth == 0; });
    EXPECT_EQ(count, 1u);
}

TEST_F(WalkTree, SkipChildrenAndStopAreHonoured) {
    std::vector<std::string> seen;
    const bool completed = dw::fs::walk_tree(tree.root(), WalkOrder::ParentsFirst, [&](const WalkItem& item) {
        seen.push_back(relative(tree, item));
        return item.name == "sub" ? WalkControl::SkipChildren : WalkControl::Continue;
    });
    EXPECT_TRUE(completed);
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const std::string& s) { return s.rfind("sub/", 0) == 0; }), 0);

    std::size_t visits = 0;
    const bool stopped = !dw::fs::walk_tree(tree.root(), WalkOrder::ContentsFirst, [&](const WalkItem&) {
        return ++visits == 3 ? WalkControl::Stop : WalkControl::Continue;
    });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(visits, 3u);
}

TEST(WalkErrors, MissingRootIsOneErrorItem) {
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
    EXPECT_EQ(text, "No such file or directory");
}

// Folders that cannot be opened and entries that cannot be read show up as error items, and the
// walk goes on with the rest. Run as an unprivileged user: permission bits stop nothing for root.
TEST(WalkErrors, UnreadableFoldersAndEntriesAreErrorItems) {
    dw::testing::TempTree tree;
    tree.file("closed/secret.txt", 5);
    tree.file("listable-only/hidden.txt", 6);
    tree.file("open/fine.txt", 7);
    ::chmod((tree / "closed").c_str(), 0000);
    ::chmod((tree / "listable-only").c_str(), 0444);  // names readable, entries not
    const std::string failure = dw::testing::run_unprivileged([&]() -> std::string {
        for (const auto order : {WalkOrder::ParentsFirst, WalkOrder::ContentsFirst}) {
            std::vector<std::string> errors;
            std::vector<std::string> files;
            std::size_t closed_item = 0, closed_error = 0, index = 0;
            dw::fs::walk_tree(tree.root(), order, [&](const WalkItem& item) {
                const std::string rel = relative(tree, item);
                if (item.is_error()) {
                    errors.push_back(rel + (item.kind == EntryKind::Directory ? "/" : ""));
                    if (rel == "closed") closed_error = index;
                    if (item.error_text().empty()) errors.push_back("<no text>");
                } else if (item.kind == EntryKind::File) {
                    files.push_back(rel);
                } else if (rel == "closed") {
                    closed_item = index;
                }
                ++index;
                return WalkControl::Continue;
            });
            std::sort(errors.begin(), errors.end());
            const std::vector<std::string> expected{"closed/", "listable-only/hidden.txt"};
            if (errors != expected) {
                std::string got;
                for (const auto& e : errors) got += e + " ";
                return "errors: " + got;
            }
            if (files != std::vector<std::string>{"open/fine.txt"}) return "files were not walked";
            const bool error_in_place = order == WalkOrder::ParentsFirst ? closed_error == closed_item + 1
                                                                         : closed_error + 1 == closed_item;
            if (!error_in_place) return "error item not next to its folder";
        }
        return {};
    });
    EXPECT_EQ(failure, "");
}

// Deeper than the number of descriptors the walker keeps open: closed folders are reopened.
TEST(WalkDeep, TreeDeeperThanTheDescriptorBudgetIsWalkedCompletely) {
    dw::testing::TempTree tree;
    std::filesystem::path relative_path;
    constexpr int kDepth = 300;
    for (int i = 0; i < kDepth; ++i) {
        relative_path /= "d";
        tree.file(relative_path / "f", 1);
        if (i % 50 == 0) tree.file(relative_path.parent_path() / ("side" + std::to_string(i)) / "g", 2);
    }
    for (const auto order : {WalkOrder::ParentsFirst, WalkOrder::ContentsFirst}) {
        std::size_t files = 0, folders = 0, errors = 0, max_depth = 0;
        dw::fs::walk_tree(tree.root(), order, [&](const WalkItem& item) {
            if (item.is_error()) ++errors;
            else if (item.kind == EntryKind::File) ++files;
            else if (item.kind == EntryKind::Directory) ++folders;
            max_depth = std::max(max_depth, item.depth);
            return WalkControl::Continue;
        });
        EXPECT_EQ(errors, 0u);
        EXPECT_EQ(files, kDepth + 6u);
        EXPECT_EQ(folders, 1u + kDepth + 6u);
        EXPECT_EQ(max_depth, kDepth + 1u);
    }
}

}  // namespace
