/*
 * Maps byte sizes and item counts to coarse labels, each range closed below and open above.
 */
#include "telemetry/buckets.hpp"

namespace dw {

std::string_view size_bucket(std::uint64_t bytes) {
    constexpr std::uint64_t MiB = 1048576, GiB = 1073741824;
    if (bytes == 0) return "none";
    // 100 * MiB is 104857600, so 104857599 bytes is still "under_100mb".
    if (bytes < 100 * MiB) return "under_100mb";
    if (bytes < GiB) return "100mb_to_1gb";
    if (bytes < 5 * GiB) return "1gb_to_5gb";
    if (bytes < 20 * GiB) return "5gb_to_20gb";
    return "over_20gb";
}

std::string_view count_bucket(std::uint64_t count) {
    if (count == 0) return "none";
    if (count < 10) return "1_to_9";
    if (count < 100) return "10_to_99";
    if (count < 1000) return "100_to_999";
    return "1000_plus";
}

}  // namespace dw
