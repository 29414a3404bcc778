/*
 * Reads CLOCK_REALTIME and converts the timespec to FileTime nanoseconds.
 */
#include "fs/file_time.hpp"

#include <time.h>

#include "fs/linux/stat_conversion.hpp"

namespace dw::fs {

FileTime now_file_time() {
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return linux_impl::time_of(ts);
}

}  // namespace dw::fs
