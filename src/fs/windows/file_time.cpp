/*
 * Reads the current system time at the finest precision Windows gives and converts its 64-bit tick
 * count into the layer's FileTime.
 */
#include "fs/file_time.hpp"

#include <windows.h>

#include "fs/windows/entry_rules.hpp"

namespace dw::fs {

FileTime now_file_time() {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    return windows_rules::file_time_from_ticks((static_cast<std::int64_t>(now.dwHighDateTime) << 32) |
                                               now.dwLowDateTime);
}

}  // namespace dw::fs
