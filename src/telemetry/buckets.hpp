// Coarse buckets that usage events carry instead of exact figures.
#pragma once

#include <cstdint>
#include <string_view>

namespace dw {

std::string_view size_bucket(std::uint64_t bytes);
std::string_view count_bucket(std::uint64_t count);

}  // namespace dw
