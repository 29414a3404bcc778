// The cut on trees built in memory: what the budget keeps, what it folds, and the sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "space/space_cut.hpp"
#include "space/space_json.hpp"

namespace dw::space {
namespace {

// One entry per node, in the order a walk meets them: parent index (-1 for the root), a folder
// or a file, and a file's bytes (folders take none of their own here).
struct Entry {
    int parent;
    bool folder;
    std::uint64_t bytes = 0;
};

SpaceTree build(const std::vector<Entry>& entries) {
    SpaceTree tree;
    NodeWriter writer(tree);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string name = "n" + std::to_string(i);
        const Entry& e = entries[i];
        writer.add(e.folder ? NodeType::Folder : NodeType::File, fs::NativeString(name.begin(), name.end()), e.bytes,
                   e.parent < 0 ? kNoNode : static_cast<NodeId>(e.parent));
    }
    tree.finish({});
    return tree;
}

// A root with three folders of many files of varied sizes, and loose files beside them.
std::vector<Entry> wide_tree() {
    std::vector<Entry> entries{{-1, true}};
    for (int f = 0; f < 3; ++f) {
        const int folder = static_cast<int>(entries.size());
        entries.push_back({0, true});
        for (int i = 0; i < 400; ++i) entries.push_back({folder, false, static_cast<std::uint64_t>((i * 37 + f * 11) % 97) * 4096});
        const int sub = static_cast<int>(entries.size());
        entries.push_back({folder, true});
        for (int i = 0; i < 300; ++i) entries.push_back({sub, false, static_cast<std::uint64_t>(i % 13) * 4096});
    }
    for (int i = 0; i < 50; ++i) entries.push_back({0, false, static_cast<std::uint64_t>(i) * 8192});
    entries.push_back({0, true});  // an empty folder
    return entries;
}

TEST(SpaceCut, KeepsTheLargestWithinTheBudgetAndFoldsTheRestWithSumsKept) {
    const SpaceTree tree = build(wide_tree());
    for (const std::size_t budget : {2u, 10u, 100u, 1000u, 5000u}) {
        SCOPED_TRACE(budget);
        const TreeCut cut = cut_tree(tree, tree.root(), budget);
        EXPECT_LE(cut.nodes, std::max<std::size_t>(budget, 3));  // the first child always goes
        std::size_t counted = 1;
        std::uint64_t smallest_shown = UINT64_MAX, largest_folded = 0;
        for (const auto& [folder, expansion] : cut.expanded) {
            std::uint64_t bytes = expansion.rest.bytes, files = expansion.rest.files;
            for (std::size_t i = 0; i < expansion.shown.size(); ++i) {
                const NodeId child = expansion.shown[i];
                bytes += tree.node(child).bytes;
                files += tree.files_of(child);
                smallest_shown = std::min(smallest_shown, tree.node(child).bytes);
                // Largest first, equal sizes in the order met.
                if (i > 0) {
                    const NodeId before = expansion.shown[i - 1];
                    EXPECT_TRUE(tree.node(before).bytes > tree.node(child).bytes ||
                                (tree.node(before).bytes == tree.node(child).bytes && before < child));
                }
            }
            EXPECT_EQ(bytes, tree.node(folder).bytes);
            EXPECT_EQ(files, tree.files_of(folder));
            for (NodeId child : tree.children(folder)) {
                if (std::find(expansion.shown.begin(), expansion.shown.end(), child) == expansion.shown.end())
                    largest_folded = std::max(largest_folded, tree.node(child).bytes);
            }
            counted += expansion.shown.size() + (expansion.rest.items > 0 ? 1 : 0);
        }
        EXPECT_EQ(counted, cut.nodes);
        // Nothing folded away is larger than anything sent.
        EXPECT_GE(smallest_shown, largest_folded);
    }
    // With room for everything nothing is folded, and every folder is sent with its children.
    const TreeCut whole = cut_tree(tree, tree.root(), 100'000);
    for (const auto& [folder, expansion] : whole.expanded) EXPECT_EQ(expansion.rest.items, 0u);
    EXPECT_EQ(whole.nodes, wide_tree().size());
}

TEST(SpaceCut, NodesAsTheyAreSent) {
    // root: big.bin 3 blocks, f/ (a 2 blocks, b 1 block, c 1 block), e/ (empty), tiny 0
    const SpaceTree tree = build({{-1, true},
                                  {0, false, 3 * 4096},
                                  {0, true},
                                  {2, false, 2 * 4096},
                                  {2, false, 4096},
                                  {2, false, 4096},
                                  {0, true},
                                  {0, false, 0}});
    const MarkRules none;
    auto sent = [&](std::size_t budget) {
        return folder_node_json(tree, cut_tree(tree, tree.root(), budget), tree.root(), std::filesystem::path("/r").native(), "r", none).dump();
    };
    // Everything fits: the empty folder has an empty list, never null.
    EXPECT_EQ(sent(100),
              R"([0,"r",28672,5,0,[[0,"n2",16384,3,2,[[1,"n3",8192,6,0],[1,"n4",4096,6,0],[1,"n5",4096,6,0]],0],)"
              R"([1,"n1",12288,6,0],[0,"n6",0,0,6,[],0],[1,"n7",0,6,0]],0])");
    // Three nodes: the folder f and big.bin, the rest folded into one entry, last; f is sent
    // without children (null) since none of them made it.
    EXPECT_EQ(sent(4), R"([0,"r",28672,5,0,[[0,"n2",16384,3,2,null,0],[1,"n1",12288,6,0],[2,2,0,1]],0])");
    // A folder is the whole budget's root too: drilling into f.
    EXPECT_EQ(folder_node_json(tree, cut_tree(tree, 2, 3), 2, std::filesystem::path("/r/n2").native(), "n2", none).dump(),
              R"([0,"n2",16384,3,2,[[1,"n3",8192,6,0],[2,2,8192,2]],0])");
}

TEST(SpaceCut, RemovedEntriesLeaveTheSumsAndTheLists) {
    SpaceTree tree = build({{-1, true}, {0, true}, {1, false, 4096}, {1, false, 8192}, {0, false, 4096}});
    tree.remove(3);
    EXPECT_EQ(tree.node(0).bytes, 8192u);
    EXPECT_EQ(tree.node(1).bytes, 4096u);
    EXPECT_EQ(tree.files_of(0), 2u);
    EXPECT_FALSE(tree.child_named(1, "n3"));
    tree.remove(1);
    EXPECT_FALSE(tree.live(2));  // inside a removed folder
    const TreeCut cut = cut_tree(tree, tree.root(), 100);
    ASSERT_EQ(cut.expanded.at(0).shown.size(), 1u);
    EXPECT_EQ(cut.expanded.at(0).shown[0], 4u);
    EXPECT_EQ(tree.node(0).bytes, 4096u);
}

}  // namespace
}  // namespace dw::space
