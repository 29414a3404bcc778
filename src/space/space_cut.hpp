// Cutting a folder of the tree to a node budget for the page: the largest items first, across
// the whole subtree, until the budget is spent; what a folder then has left is folded into one
// "smaller items" entry, and a folder none of whose children made it is sent without them.
//
//   kDefaultNodeBudget, clamp_node_budget
//   Folded      what one folder's left-out children add up to
//   Expansion   one folder sent with its children: the shown ones (largest first) and the rest
//   TreeCut     the folders sent with children; every other folder sent goes without
//   cut_tree
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "space/space_tree.hpp"

namespace dw::space {

inline constexpr std::uint64_t kDefaultNodeBudget = 20'000;
inline constexpr std::uint64_t kMinNodeBudget = 1'000;
inline constexpr std::uint64_t kMaxNodeBudget = 200'000;

inline std::uint64_t clamp_node_budget(std::optional<std::uint64_t> budget) {
    const std::uint64_t wanted = budget.value_or(kDefaultNodeBudget);
    return wanted < kMinNodeBudget ? kMinNodeBudget : wanted > kMaxNodeBudget ? kMaxNodeBudget : wanted;
}

struct Folded {
    std::uint64_t items = 0;
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
};

struct Expansion {
    std::vector<NodeId> shown;  // by bytes, largest first; equal sizes in the order met
    Folded rest;                // items == 0: nothing left out
};

struct TreeCut {
    std::unordered_map<NodeId, Expansion> expanded;
    std::size_t nodes = 0;  // sent in all, "smaller items" entries included
};

// `folder` itself counts as one node and is always expanded when it has live children (a
// folder without any is expanded too, with nothing shown). A budget below 2 still shows one
// child, so the page always has something to draw into.
TreeCut cut_tree(const SpaceTree& tree, NodeId folder, std::size_t budget);

}  // namespace dw::space
