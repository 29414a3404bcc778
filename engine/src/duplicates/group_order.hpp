// Ordering rules of the report: paths within a group, groups by waste.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "duplicates/duplicate_report.hpp"
#include "fs/entry.hpp"

namespace dw::engine {

// Ascending path order comparing component by component, each component by its bytes (code
// units on Windows): "a/x" sorts before "a.b/x" because the component "a" is a prefix of "a.b".
bool path_less_by_components(dw::fs::NativeView a, dw::fs::NativeView b);

// Most wasteful first, ties in their current order; at most `cap` groups are kept.
void order_by_waste(std::vector<DuplicateGroup>& groups, std::size_t cap);

}  // namespace dw::engine

namespace dw::engine {

// A group while the search runs: where it was found and its members, before any path is made.
struct FoundGroup {
    std::uint64_t bytes_each = 0;
    Digest digest{};                     // of the whole content
    std::size_t run = 0;                 // its size's position in the order the walk met sizes
    std::size_t index = 0;               // its position among the groups of that size
    std::vector<std::uint32_t> members;  // positions in the search's list of files

    std::uint64_t waste() const { return members.empty() ? 0 : (members.size() - 1) * bytes_each; }
};

// Keeps the `cap` most wasteful of the groups offered, whatever order they are offered in (workers
// finish sizes in any order). Ties go to the group found first by (run, index), so what is kept,
// and its order, is what order_by_waste gives on every group listed in (run, index) order.
class MostWasteful {
public:
    explicit MostWasteful(std::size_t cap) : cap_(cap) {}
    void offer(FoundGroup group);
    // Most wasteful first, ties in (run, index) order; leaves this empty.
    std::vector<FoundGroup> take_ordered();

private:
    std::size_t cap_;
    std::vector<FoundGroup> heap_;  // the least wanted kept group on top
};

}  // namespace dw::engine
