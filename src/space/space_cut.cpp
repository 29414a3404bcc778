#include "space/space_cut.hpp"

#include <algorithm>
#include <queue>

namespace dw::space {
namespace {

// A folder whose children are being taken, largest first.
struct Opened {
    std::vector<NodeId> sorted;  // live children, largest first
    std::size_t taken = 0;
};

struct Candidate {
    std::uint64_t bytes;
    NodeId child;
    std::size_t opened;  // index into the opened folders

    // The heap's top is the largest; among equal sizes the child met first.
    bool operator<(const Candidate& other) const {
        if (bytes != other.bytes) return bytes < other.bytes;
        return child > other.child;
    }
};

}  // namespace

TreeCut cut_tree(const SpaceTree& tree, NodeId folder, std::size_t budget) {
    TreeCut cut;
    cut.nodes = 1;
    std::vector<Opened> opened;
    std::vector<NodeId> owner;  // the folder each opened entry belongs to
    std::priority_queue<Candidate> heap;

    auto open = [&](NodeId id) {
        Opened entry;
        for (NodeId child : tree.children(id))
            if (!tree.removed(child)) entry.sorted.push_back(child);
        std::stable_sort(entry.sorted.begin(), entry.sorted.end(),
                         [&](NodeId a, NodeId b) { return tree.node(a).bytes > tree.node(b).bytes; });
        if (entry.sorted.empty()) return;
        heap.push({tree.node(entry.sorted[0]).bytes, entry.sorted[0], opened.size()});
        opened.push_back(std::move(entry));
        owner.push_back(id);
    };

    cut.expanded[folder];
    open(folder);
    while (!heap.empty()) {
        const Candidate next = heap.top();
        Opened& from = opened[next.opened];
        const std::size_t size = from.sorted.size();
        // Taking the first of several children adds a "smaller items" entry; taking the last
        // one removes it again.
        std::size_t cost = 1;
        if (from.taken == 0 && size > 1) ++cost;
        if (from.taken + 1 == size && size > 1) --cost;
        const bool first_ever = cut.nodes == 1;
        if (cut.nodes + cost > budget && !first_ever) break;
        heap.pop();
        cut.nodes += cost;
        cut.expanded[owner[next.opened]].shown.push_back(next.child);
        if (++from.taken < size) heap.push({tree.node(from.sorted[from.taken]).bytes, from.sorted[from.taken], next.opened});
        if (tree.type(next.child) == NodeType::Folder) {
            // A child folder is sent with its children only once one of them is taken; an
            // empty one has none to leave out.
            bool any = false;
            for (NodeId grandchild : tree.children(next.child)) any = any || !tree.removed(grandchild);
            if (any) open(next.child);
            else cut.expanded[next.child];
        }
    }

    // A folder with nothing taken was opened but is sent without children (its entry was never
    // made); the others fold what they left.
    for (std::size_t i = 0; i < opened.size(); ++i) {
        const Opened& entry = opened[i];
        if (entry.taken == 0 && owner[i] != folder) continue;
        Folded& rest = cut.expanded[owner[i]].rest;
        for (std::size_t k = entry.taken; k < entry.sorted.size(); ++k) {
            ++rest.items;
            rest.bytes += tree.node(entry.sorted[k]).bytes;
            rest.files += tree.files_of(entry.sorted[k]);
        }
    }
    return cut;
}

}  // namespace dw::space
