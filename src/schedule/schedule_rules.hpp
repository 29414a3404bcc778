// The rules of scheduled scans, as pure functions: when a scan is due, what "last-scan" holds,
// and the notification's texts.
//
//   kFirstPassDelay, kPauseAfterPass   the thread's timing
//   read_last_scan_text                the recorded time (0 for anything unreadable)
//   last_scan_file_text                what "last-scan" is written with
//   scan_due                           whether the interval has run out
//   size_text, notification_body       "3.4 GB", "700 MB"; the notification's body
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dw {

inline constexpr std::chrono::seconds kFirstPassDelay{30};
inline constexpr std::chrono::seconds kPauseAfterPass{900};
inline constexpr std::uint64_t kSecondsPerIntervalHour = 3600;

inline constexpr const char* kLastScanFileName = "last-scan";
inline constexpr const char* kScheduledScanEvent = "scheduled-scan";
inline constexpr const char* kNotificationTitle = "Clutter is building up";

// Seconds since 1970 as an unsigned count: a clock before 1970 reads 0.
std::uint64_t unix_seconds_or_zero(std::int64_t seconds);

// White space around the digits is allowed; empty, signed, non-numeric or over-64-bit text is 0.
std::uint64_t read_last_scan_text(std::string_view text);

// The decimal digits alone: no sign, no newline.
std::string last_scan_file_text(std::uint64_t seconds);

// `last_scan` is the file's text, or nothing when it could not be read; `remembered` the time
// this run last recorded, whether or not the file took it. The later of the two counts. An
// interval of 0 hours counts as 1. A time up to one interval ahead of `now` means no time has
// passed; one further ahead (left by a clock that was once wrong) counts as no record at all, or
// it would hold scans off until the clock caught up.
bool scan_due(std::uint64_t now, std::optional<std::string_view> last_scan,
              std::uint64_t interval_hours, std::optional<std::uint64_t> remembered = std::nullopt);

// From 1 GB (2^30 bytes) up, GB with one decimal; below, whole MB (2^20 bytes). Halves round up.
std::string size_text(std::uint64_t total_bytes);

std::string notification_body(std::uint64_t total_bytes);

}  // namespace dw
