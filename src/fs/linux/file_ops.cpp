/*
 * POSIX side of the single-path operations: each wraps one system call and turns a failure into an
 * Unexpected carrying strerror's text for the errno taken right after that call. read_small_file
 * opens the path, checks with fstat that it is a regular file, then reads in 16 KiB chunks,
 * retrying on EINTR, until end of file or the size cap. Every error path closes the descriptor
 * before returning, and the error number is copied first so close cannot change it.
 */
#include "fs/file_ops.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fs/linux/stat_conversion.hpp"

namespace dw::fs {

namespace {

// strerror's text is copied into a std::string at once, since its buffer may be overwritten by a
// later call.
dw::Unexpected<std::string> system_failure(int error) { return dw::fail(std::string(std::strerror(error))); }

}  // namespace

dw::Expected<EntryAttributes, std::string> read_attributes_following(const std::filesystem::path& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return system_failure(errno);
    return linux_impl::attributes_of(st);
}

dw::Expected<void, std::string> move_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return system_failure(errno);
    return {};
}

dw::Expected<void, std::string> delete_file(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0) return system_failure(errno);
    return {};
}

dw::Expected<void, std::string> remove_empty_folder(const std::filesystem::path& path) {
    if (::rmdir(path.c_str()) != 0) return system_failure(errno);
    return {};
}

dw::Expected<std::string, std::string> read_small_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
    // O_NONBLOCK keeps open from waiting for a writer on a fifo; O_NOCTTY keeps a terminal from
    // becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return system_failure(errno);
    std::string content;
    struct stat st;
    // Only regular files: a fifo or device named like a startup file must not block or stream.
    const int error = ::fstat(fd, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EINVAL);
    if (error != 0) {
        ::close(fd);
        return system_failure(error);
    }
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return system_failure(error);
        }
        if (n == 0) break;
        // The cap is checked before appending, so a file of exactly max_bytes passes: with
        // max_bytes 16384, a 16385-byte file reads 16384 bytes, then 1 more, and 16384 + 1 > 16384
        // fails with EFBIG.
        if (content.size() + static_cast<std::size_t>(n) > max_bytes) {
            ::close(fd);
            return system_failure(EFBIG);
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

}  // namespace dw::fs
