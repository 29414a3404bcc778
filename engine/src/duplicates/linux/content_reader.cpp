#include "duplicates/content_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

bool has_length(int fd, std::uint64_t size) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) == size;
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

bool ContentReader::hash_first_part(const char* path, std::uint64_t size, std::uint64_t limit, Blake3Hasher& hasher) {
    const UniqueFd file(open_for_reading(native_->root.get(), path));
    if (!file || !has_length(file.get(), size)) return false;
    const std::uint64_t wanted = size < limit ? size : limit;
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

bool ContentReader::hash_rest(const char* path, std::uint64_t offset, std::uint64_t size, Blake3Hasher& hasher) {
    const UniqueFd file(open_for_reading(native_->root.get(), path));
    if (!file || !has_length(file.get(), size)) return false;
    ::posix_fadvise(file.get(), static_cast<off_t>(offset), 0, POSIX_FADV_SEQUENTIAL);
    if (offset > 0 && ::lseek(file.get(), static_cast<off_t>(offset), SEEK_SET) < 0) return false;
    std::uint64_t at = offset;
    while (at < size) {
        const std::int64_t got = read_some_(file.get(), buffer_.get(), kFullReadBytes);
        if (got <= 0) return false;  // an error, or it ended early: shorter than the walk saw
        at += static_cast<std::uint64_t>(got);
        total_bytes_read_ += static_cast<std::uint64_t>(got);
        if (at > size) return false;  // it grew since it was opened
        hasher.update(buffer_.get(), static_cast<std::size_t>(got));
    }
    return at == size;
}

}  // namespace dw::engine
