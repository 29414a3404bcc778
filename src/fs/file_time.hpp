// Clock reading and the 100 ns tick arithmetic that ages are computed with.
#pragma once

#include <cstdint>
#include <optional>

#include "fs/entry.hpp"

namespace dw::fs {

inline constexpr std::int64_t kNanosPerTick = 100;
inline constexpr std::int64_t kTicksPerDay = 864'000'000'000;

// The current wall-clock time.
FileTime now_file_time();

// 100 ns ticks since 1970, rounded towards the past.
constexpr std::int64_t to_ticks(FileTime t) {
    return t >= 0 ? t / kNanosPerTick : -((-t + kNanosPerTick - 1) / kNanosPerTick);
}

// Whole days from `modified` to `reference` with the remainder dropped; nullopt when
// `modified` lies after `reference`.
constexpr std::optional<std::uint64_t> whole_days_between(FileTime modified, FileTime reference) {
    const std::int64_t from = to_ticks(modified);
    const std::int64_t to = to_ticks(reference);
    if (from > to) return std::nullopt;
    return static_cast<std::uint64_t>(to - from) / static_cast<std::uint64_t>(kTicksPerDay);
}

}  // namespace dw::fs
