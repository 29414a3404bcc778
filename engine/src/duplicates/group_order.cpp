#include "duplicates/group_order.hpp"

#include <algorithm>
#include <type_traits>

namespace dw::engine {

bool path_less_by_components(dw::fs::NativeView a, dw::fs::NativeView b) {
    using Unit = std::make_unsigned_t<dw::fs::NativeChar>;
    // A separator ends a component, so it must sort before every character a name can hold.
    const auto rank = [](dw::fs::NativeChar c) -> unsigned {
        return c == std::filesystem::path::preferred_separator || c == '/' ? 0u : static_cast<Unit>(c) + 1u;
    };
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned ra = rank(a[i]);
        const unsigned rb = rank(b[i]);
        if (ra != rb) return ra < rb;
    }
    return a.size() < b.size();
}

void order_by_waste(std::vector<DuplicateGroup>& groups, std::size_t cap) {
    std::stable_sort(groups.begin(), groups.end(),
                     [](const DuplicateGroup& a, const DuplicateGroup& b) { return a.waste() > b.waste(); });
    if (groups.size() > cap) groups.resize(cap);
}

}  // namespace dw::engine
