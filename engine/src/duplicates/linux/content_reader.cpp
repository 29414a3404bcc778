#include "duplicates/content_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "duplicates/find_duplicates.hpp"
#include "fs/linux/descriptor.hpp"
#include "fs/linux/stat_conversion.hpp"

namespace dw::engine {

using dw::fs::linux_impl::UniqueFd;

namespace {

// O_NOFOLLOW: a link put at the file's name is refused, not read. O_NONBLOCK: a FIFO put there
// opens at once instead of waiting for a writer. O_NOCTTY: a terminal put there never becomes
// the program's controlling terminal. O_NOATIME spares an inode write per file; it is refused
// for files of other users unless the process may override that, so fall back to a plain open.
// `status_flags` gets what F_SETFL is to keep once the file is known to be regular.
int open_for_reading(int root_fd, const char* path, int& status_flags) {
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    status_flags = O_NOATIME;
    int fd = ::openat(root_fd, path, kFlags | O_NOATIME);
    if (fd < 0 && errno == EPERM) {
        status_flags = 0;
        fd = ::openat(root_fd, path, kFlags);
    }
    return fd;
}

// The file at `path`, only if it is the regular file the walk saw: a folder on the way swapped
// for a link would otherwise lead the open to another file of the same length. Reading a
// regular file never waits, so dropping O_NONBLOCK changes nothing but leaves no file system
// reason to answer a read with "try again".
UniqueFd open_seen(int root_fd, const char* path, const FileStamp& seen) {
    int status_flags = 0;
    UniqueFd fd(open_for_reading(root_fd, path, status_flags));
    if (!fd) return fd;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !is_same_file(dw::fs::linux_impl::attributes_of(st), seen)) return {};
    if (::fcntl(fd.get(), F_SETFL, status_flags) != 0) return {};
    return fd;
}

}  // namespace

std::int64_t read_some_from_system(std::intptr_t file, unsigned char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(file), buffer, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

struct ContentReader::Native {
    UniqueFd root;
};

dw::Expected<ContentReader, std::string> ContentReader::open(const std::filesystem::path& root, ReadSome read_some) {
    // Only a place to start names from: O_PATH needs no read permission on the root itself.
    UniqueFd fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return dw::fail(std::string(std::strerror(errno)));
    return ContentReader(std::make_unique<Native>(Native{std::move(fd)}), read_some);
}

ContentReader::ContentReader(std::unique_ptr<Native> native, ReadSome read_some)
    : native_(std::move(native)), read_some_(read_some), buffer_(new unsigned char[kFullReadBytes]) {}

ContentReader::~ContentReader() = default;
ContentReader::ContentReader(ContentReader&&) noexcept = default;
ContentReader& ContentReader::operator=(ContentReader&&) noexcept = default;

bool ContentReader::hash_first_part(const char* path, const FileStamp& seen, std::uint64_t limit,
                                    Blake3Hasher& hasher) {
    const UniqueFd file = open_seen(native_->root.get(), path, seen);
    if (!file) return false;
    const std::uint64_t wanted = seen.size < limit ? seen.size : limit;
    std::uint64_t filled = 0;
    while (filled < wanted) {
        const std::int64_t got = read_some_(file.get(), buffer_.get() + filled, wanted - filled);
        if (got < 0) return false;
        if (got == 0) break;
        filled += static_cast<std::uint64_t>(got);
    }
    total_bytes_read_ += filled;
    if (filled != wanted) return false;  // it ended early: shorter than the walk saw
    hasher.update(buffer_.get(), filled);
    return true;
}

bool ContentReader::hash_rest(const char* path, std::uint64_t offset, const FileStamp& seen, Blake3Hasher& hasher,
                              const std::atomic<bool>* stop) {
    const UniqueFd file = open_seen(native_->root.get(), path, seen);
    if (!file) return false;
    ::posix_fadvise(file.get(), static_cast<off_t>(offset), 0, POSIX_FADV_SEQUENTIAL);
    if (offset > 0 && ::lseek(file.get(), static_cast<off_t>(offset), SEEK_SET) < 0) return false;
    std::uint64_t at = offset;
    while (at < seen.size) {
        if (stop && stop->load(std::memory_order_relaxed)) return false;
        const std::int64_t got = read_some_(file.get(), buffer_.get(), kFullReadBytes);
        if (got <= 0) return false;  // an error, or it ended early: shorter than the walk saw
        at += static_cast<std::uint64_t>(got);
        total_bytes_read_ += static_cast<std::uint64_t>(got);
        if (at > seen.size) return false;  // it grew since it was opened
        hasher.update(buffer_.get(), static_cast<std::size_t>(got));
    }
    return at == seen.size;
}

}  // namespace dw::engine
