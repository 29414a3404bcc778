#include "duplicates/content_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "duplicates/find_duplicates.hpp"
#include "fs/linux/descriptor.hpp"

namespace dw::engine {

using dw::fs::linux_impl::UniqueFd;

namespace {

// O_NOATIME spares an inode write per file; it is refused for files of other users unless the
// process may override that, so fall back to a plain open.
int open_for_reading(int root_fd, const char* path) {
    int fd = ::openat(root_fd, path, O_RDONLY | O_CLOEXEC | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::openat(root_fd, path, O_RDONLY | O_CLOEXEC);
    return fd;
}

}  // namespace

struct ContentReader::Native {
    UniqueFd root;
    // Where relative paths start; without the root open, absolute paths still work.
    int root_at() const { return root ? root.get() : AT_FDCWD; }
};

ContentReader::ContentReader(const std::filesystem::path& root)
    : native_(new Native{UniqueFd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))}),
      buffer_(new unsigned char[kFullReadBytes]) {}

ContentReader::~ContentReader() = default;

bool ContentReader::hash_first_part(const char* path, std::uint64_t limit, Blake3Hasher& hasher,
                                    std::uint64_t& bytes_read) {
    const UniqueFd file(open_for_reading(native_->root_at(), path));
    if (!file) return false;
    std::uint64_t filled = 0;
    while (filled < limit) {
        const std::uint64_t wanted = limit - filled;
        const ssize_t got = ::read(file.get(), buffer_.get() + filled, wanted);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<std::uint64_t>(got);
        // A regular file returns less than asked only at its end: this spares the read that
        // would return 0 for every file shorter than the first part.
        if (static_cast<std::uint64_t>(got) < wanted) break;
    }
    hasher.update(buffer_.get(), filled);
    bytes_read = filled;
    total_bytes_read_ += filled;
    return true;
}

bool ContentReader::hash_rest(const char* path, std::uint64_t offset, Blake3Hasher& hasher) {
    const UniqueFd file(open_for_reading(native_->root_at(), path));
    if (!file) return false;
    ::posix_fadvise(file.get(), static_cast<off_t>(offset), 0, POSIX_FADV_SEQUENTIAL);
    if (offset > 0 && ::lseek(file.get(), static_cast<off_t>(offset), SEEK_SET) < 0) return false;
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer_.get(), kFullReadBytes);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        hasher.update(buffer_.get(), static_cast<std::size_t>(got));
        total_bytes_read_ += static_cast<std::uint64_t>(got);
        if (static_cast<std::size_t>(got) < kFullReadBytes) return true;
    }
}

}  // namespace dw::engine
