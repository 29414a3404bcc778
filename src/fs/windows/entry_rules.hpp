// How the Windows file-system layer reads an entry's attribute bits, reparse tag and times. Pure
// rules on the system's numbers, built on every platform so they are tested everywhere: links
// and junctions cannot be made where the Windows build is tested (Wine), so these decisions are
// checked on fixed data.
//
//   kind_of_entry            File, Directory or Link from attribute bits and reparse tag
//   is_name_surrogate        whether a reparse tag stands for another name (link, junction)
//   file_time_from_ticks     100 ns ticks since 1601 (FILETIME) to the layer's FileTime
//   ticks_from_file_time     and back
#pragma once

#include <cstdint>
#include <limits>

#include "fs/entry.hpp"

namespace dw::fs::windows_rules {

// The system's numbers, as winnt.h defines them.
inline constexpr std::uint32_t kAttributeReadOnly = 0x1;
inline constexpr std::uint32_t kAttributeDirectory = 0x10;
inline constexpr std::uint32_t kAttributeReparsePoint = 0x400;
inline constexpr std::uint32_t kTagMountPoint = 0xA0000003;  // a junction or a mounted volume
inline constexpr std::uint32_t kTagSymlink = 0xA000000C;
inline constexpr std::uint32_t kNameSurrogateBit = 0x20000000;  // bit 29

// True for tags whose reparse point names another entry: symbolic links and junctions (and any
// other tag with bit 29), never cloud placeholders, deduplicated files or the like.
constexpr bool is_name_surrogate(std::uint32_t tag) { return (tag & kNameSurrogateBit) != 0; }

// A reparse point with a name-surrogate tag is a link whatever else it is; otherwise the
// directory bit decides. There is no "other" kind on Windows: devices and pipes are not listed.
// `tag` is only read when the reparse-point bit is set (listings leave other data there).
constexpr EntryKind kind_of_entry(std::uint32_t attributes, std::uint32_t tag) {
    if ((attributes & kAttributeReparsePoint) != 0 && is_name_surrogate(tag)) return EntryKind::Link;
    return (attributes & kAttributeDirectory) != 0 ? EntryKind::Directory : EntryKind::File;
}

// 100 ns ticks between 1601-01-01 and 1970-01-01.
inline constexpr std::int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;

// FileTime spans 1677 to 2262 only, FILETIME 1601 to 30828: a time outside that span (a file
// stamped 1601, a zero FILETIME) saturates at the nearest end instead of wrapping to a time no
// rule could trust.
constexpr FileTime file_time_from_ticks(std::int64_t ticks_since_1601) {
    constexpr std::int64_t kMax = std::numeric_limits<FileTime>::max();
    constexpr std::int64_t kMin = std::numeric_limits<FileTime>::min();
    // Compared before subtracting, so no tick count (a negative one included) can overflow.
    if (ticks_since_1601 > kMax / 100 + kTicksFrom1601To1970) return kMax;
    if (ticks_since_1601 < kMin / 100 + kTicksFrom1601To1970) return kMin;
    return (ticks_since_1601 - kTicksFrom1601To1970) * 100;
}

// Rounded towards the past, as the system keeps 100 ns steps only.
constexpr std::int64_t ticks_from_file_time(FileTime time) {
    const std::int64_t ticks = time / 100 - (time % 100 < 0 ? 1 : 0);
    return ticks + kTicksFrom1601To1970;
}

}  // namespace dw::fs::windows_rules
