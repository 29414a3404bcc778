/*
 * Implements the scheduled-scan rules as functions of their arguments alone: reading and writing
 * the last-scan record, deciding whether a scan is due, and wording sizes for the notification.
 */
#include "schedule/schedule_rules.hpp"

#include <algorithm>
#include <limits>

namespace dw {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::uint64_t unix_seconds_or_zero(std::int64_t seconds) {
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

std::uint64_t read_last_scan_text(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    if (text.empty()) return 0;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Checked before multiplying, so value * 10 + digit never passes 64 bits; text that would
        // is read as 0.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    return value;
}

std::string last_scan_file_text(std::uint64_t seconds) {
    return std::to_string(seconds);
}

bool scan_due(std::uint64_t now, std::optional<std::string_view> last_scan,
              std::uint64_t interval_hours, std::optional<std::uint64_t> remembered) {
    std::uint64_t hours = interval_hours == 0 ? 1 : interval_hours;
    // An interval too long to count in seconds never runs out.
    if (hours > std::numeric_limits<std::uint64_t>::max() / kSecondsPerIntervalHour) return false;
    const std::uint64_t interval = hours * kSecondsPerIntervalHour;
    // now + interval, capped at the maximum; a record later than this is ignored as if absent.
    const std::uint64_t latest_believable =
        now > std::numeric_limits<std::uint64_t>::max() - interval ? std::numeric_limits<std::uint64_t>::max()
                                                                     : now + interval;
    std::uint64_t last = 0;  // no record: a scan long ago
    for (std::optional<std::uint64_t> recorded :
         {last_scan ? std::optional(read_last_scan_text(*last_scan)) : std::nullopt, remembered}) {
        // The later of the file's time and the remembered one wins; unreadable file text has
        // already become 0.
        if (recorded && *recorded <= latest_believable) last = std::max(last, *recorded);
    }
    // A believable record ahead of now counts as no time passed.
    const std::uint64_t elapsed = last > now ? 0 : now - last;
    return elapsed >= interval;
}

std::string size_text(std::uint64_t total) {
    if (total >= kGiB) {
        // Whole and remainder apart, so the tenths never overflow.
        std::uint64_t tenths = (total / kGiB) * 10 + ((total % kGiB) * 10 + kGiB / 2) / kGiB;
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
    }
    // Just below 1 GiB this rounds to 1024 MB rather than switching to GB.
    return std::to_string((total + kMiB / 2) / kMiB) + " MB";
}

std::string notification_body(std::uint64_t total) {
    return "Dustwick found " + size_text(total) +
           " that could be cleaned up. Open the app to review it.";
}

}  // namespace dw
