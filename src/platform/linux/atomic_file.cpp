/*
 * Writes content to the temporary path that atomic_temp_path gives for target, flushes it to disk,
 * then renames it over target, so target holds either its old contents or all of the new. Once the
 * temporary exists, any failure removes it and returns the system's message.
 */
#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dw {

Expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view content) {
    const std::filesystem::path temp = atomic_temp_path(target);
    // O_EXCL makes the open fail when a file already exists at the temporary path, rather than
    // writing into it.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return fail(std::string(std::strerror(errno)));
    auto give_up = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(std::string(std::strerror(err)));
    };
    const char* p = content.data();
    std::size_t left = content.size();
    // Short writes continue from where they stopped; EINTR retries the same write.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return give_up(errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // fsync before rename, so the data is on disk before the name points at it.
    if (::fsync(fd) != 0) return give_up(errno);
    // close can report a write error that was deferred, so its result is checked too.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return fail(std::string(std::strerror(err)));
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return fail(std::string(std::strerror(err)));
    }
    return {};
}

}  // namespace dw
