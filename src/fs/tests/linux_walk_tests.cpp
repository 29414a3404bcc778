// What only the Linux walk has: permission bits that stop a folder's opening or an entry's
// reading, the descriptor budget of deep trees, and entries that are neither files nor folders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fs/tests/tree_fixture.hpp"
#include "fs/walk.hpp"
#include "testing/temp_tree.hpp"

namespace {

using dw::fs::EntryKind;
using dw::fs::WalkControl;
using dw::fs::WalkItem;
using dw::fs::WalkOrder;
using dw::fs::testing::relative_text;

// Folders that cannot be opened and entries that cannot be read show up as error items, and the
// walk goes on with the rest. Run as an unprivileged user: permission bits stop nothing for root.
TEST(LinuxWalkErrors, UnreadableFoldersAndEntriesAreErrorItems) {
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
                const std::string rel = relative_text(tree.root(), item);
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
TEST(LinuxWalkDeep, TreeDeeperThanTheDescriptorBudgetIsWalkedCompletely) {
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

// A fifo is listed as what it is and never opened: opening one would wait for a writer.
TEST(LinuxWalkKinds, FifoIsAnOtherEntryAndIsNotOpened) {
    dw::testing::TempTree tree;
    tree.file("a.txt", 1);
    ASSERT_EQ(::mkfifo((tree / "pipe").c_str(), 0600), 0);
    std::size_t items = 0;
    for (const auto& root : {tree.root(), tree / "pipe"}) {
        EntryKind pipe_kind = EntryKind::Unknown;
        dw::fs::walk_tree(root, WalkOrder::ParentsFirst, [&](const WalkItem& item) {
            ++items;
            if (item.name == "pipe") pipe_kind = item.is_error() ? EntryKind::Unknown : item.kind;
            return WalkControl::Continue;
        });
        EXPECT_EQ(pipe_kind, EntryKind::Other) << root;
    }
    EXPECT_EQ(items, 4u);  // the root, a.txt and the fifo; then the fifo as the root
}

}  // namespace
