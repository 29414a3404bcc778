// Ordering rules of the report: paths within a group, groups by waste.
#pragma once

#include <cstddef>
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
