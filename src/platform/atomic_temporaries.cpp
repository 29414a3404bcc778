/*
 * Builds and recognises the names of temporary files placed beside a target, and deletes old ones.
 * atomic_temp_path appends a marker and twelve hexadecimal digits, taken from the random source or
 * a clock-and-counter fallback. is_atomic_temp_name checks that shape from the end of a name.
 * remove_stale_temporaries lists a folder and deletes only regular files with that shape whose
 * last write lies far enough from now on either side.
 */
#include <atomic>
#include <cstdint>

#include "fs/file_ops.hpp"
#include "fs/file_time.hpp"
#include "fs/list_children.hpp"
#include "fs/path_text.hpp"
#include "platform/atomic_file.hpp"
#include "platform/random.hpp"

namespace dw {
namespace {

constexpr std::string_view kTempMarker = ".tmp-";
constexpr std::size_t kTempDigits = 12;

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Twelve hexadecimal digits that differ from call to call within this process and, through the
// clock, from those of other processes.
std::string fallback_digits() {
    static std::atomic<std::uint64_t> counter{0};
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // The counter, multiplied by an odd constant, separates calls made within one clock tick.
    std::uint64_t mixed = now ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(kTempDigits, '0');
    // Uses the low 48 bits, four per digit, filling from the rightmost digit.
    for (std::size_t i = 0; i < kTempDigits; ++i, mixed >>= 4) out[kTempDigits - 1 - i] = digits[mixed & 0xF];
    return out;
}

}  // namespace

std::filesystem::path atomic_temp_path(const std::filesystem::path& target) {
    auto digits = random_hex(kTempDigits / 2);
    std::filesystem::path temp = target;
    temp += std::string(kTempMarker) + (digits ? *digits : fallback_digits());
    return temp;
}

bool is_atomic_temp_name(const std::filesystem::path& file_name) {
    const std::string name = dw::fs::path_to_text(file_name);
    // At least one character must come before the marker: "x.tmp-" plus twelve digits is 18
    // characters, more than 17.
    if (name.size() <= kTempMarker.size() + kTempDigits) return false;
    const std::string_view digits = std::string_view(name).substr(name.size() - kTempDigits);
    const std::string_view marker =
        std::string_view(name).substr(name.size() - kTempDigits - kTempMarker.size(), kTempMarker.size());
    if (marker != kTempMarker) return false;
    for (char c : digits)
        if (!is_lower_hex(c)) return false;
    return true;
}

std::size_t remove_stale_temporaries(const std::filesystem::path& folder, std::chrono::seconds min_age) {
    auto children = dw::fs::list_children(folder);
    if (!children) return 0;
    const std::int64_t now = dw::fs::now_file_time();
    const auto min_age_ns =
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(min_age).count());
    std::size_t removed = 0;
    for (const auto& child : *children) {
        // Entries that could not be read, and anything that is not a regular file, are skipped.
        if (child.error || child.attributes.kind != dw::fs::EntryKind::File) continue;
        if (!is_atomic_temp_name(child.name)) continue;
        const std::int64_t written = child.attributes.last_write;
        // In unsigned arithmetic the distance cannot overflow, however odd the recorded time.
        const std::uint64_t age = now >= written ? static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(written)
                                                 : static_cast<std::uint64_t>(written) - static_cast<std::uint64_t>(now);
        // The age uses the same units as min_age_ns; e.g. with a one-hour minimum, a file written
        // ten minutes after now is kept.
        if (age < min_age_ns) continue;
        if (dw::fs::delete_file(child.path)) ++removed;
    }
    return removed;
}

}  // namespace dw
