/*
 * Sets the report's order: paths within a group, and groups by the bytes their extra copies waste.
 * path_less_by_components compares two paths unit by unit, ranking separators below every other
 * unit. order_by_waste stable-sorts a full list and cuts it to the cap. MostWasteful gets the same
 * kept set and order from groups offered one at a time in any order, holding a bounded heap with
 * the least wanted kept group on top.
 */
#include "duplicates/group_order.hpp"

#include <algorithm>
#include <type_traits>

namespace dw::engine {

bool path_less_by_components(dw::fs::NativeView a, dw::fs::NativeView b) {
    using Unit = std::make_unsigned_t<dw::fs::NativeChar>;
    // A separator ends a component, so it must sort before every character a name can hold.
    const auto rank = [](dw::fs::NativeChar c) -> unsigned {
        // A separator ranks 0 and every other unit ranks one above its unsigned value, so "a/x"
        // against "a.b/x" is decided at the second unit in favour of the separator.
        return c == std::filesystem::path::preferred_separator || c == '/' ? 0u : static_cast<Unit>(c) + 1u;
    };
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned ra = rank(a[i]);
        const unsigned rb = rank(b[i]);
        if (ra != rb) return ra < rb;
    }
    // With one path a prefix of the other, the shorter comes first.
    return a.size() < b.size();
}

void order_by_waste(std::vector<DuplicateGroup>& groups, std::size_t cap) {
    std::stable_sort(groups.begin(), groups.end(),
                     [](const DuplicateGroup& a, const DuplicateGroup& b) { return a.waste() > b.waste(); });
    if (groups.size() > cap) groups.resize(cap);
}

}  // namespace dw::engine

namespace dw::engine {
namespace {

// True when `a` comes before `b` in the report.
bool reported_before(const FoundGroup& a, const FoundGroup& b) {
    const std::uint64_t wa = a.waste(), wb = b.waste();
    if (wa != wb) return wa > wb;
    return a.run != b.run ? a.run < b.run : a.index < b.index;
}

}  // namespace

void MostWasteful::offer(FoundGroup group) {
    if (cap_ == 0) return;
    if (heap_.size() == cap_) {
        // The top is the least wanted kept group, so a group not reported before it would be
        // dropped at once and is never pushed.
        if (!reported_before(group, heap_.front())) return;
        std::pop_heap(heap_.begin(), heap_.end(), reported_before);
        heap_.pop_back();
    }
    heap_.push_back(std::move(group));
    std::push_heap(heap_.begin(), heap_.end(), reported_before);
}

std::vector<FoundGroup> MostWasteful::take_ordered() {
    std::vector<FoundGroup> kept = std::move(heap_);
    heap_.clear();
    // The heap keeps only its top in order, so a full sort is still needed.
    std::sort(kept.begin(), kept.end(), reported_before);
    return kept;
}

}  // namespace dw::engine
