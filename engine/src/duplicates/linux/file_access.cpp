#include "duplicates/linux/file_access.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fs/linux/stat_conversion.hpp"

namespace dw::engine {

using dw::fs::linux_impl::UniqueFd;

std::int64_t read_some_from_system(std::intptr_t file, std::uint64_t offset, unsigned char* buffer,
                                   std::size_t size) {
    for (;;) {
        const ssize_t got = ::pread(static_cast<int>(file), buffer, size, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR) return got;
    }
}

dw::Expected<LinuxFileAccess, std::string> LinuxFileAccess::open_root(const std::filesystem::path& root,
                                                                      ReadSome read_some) {
    // Only a place to start names from: O_PATH needs no read permission on the root itself.
    UniqueFd fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return dw::fail(std::string(std::strerror(errno)));
    return LinuxFileAccess(std::move(fd), read_some);
}

// O_NOFOLLOW: a link put at the file's name is refused, not read. O_NONBLOCK: a FIFO put there
// opens at once instead of waiting for a writer. O_NOCTTY: a terminal put there never becomes
// the program's controlling terminal. O_NOATIME spares an inode write per file; it is refused
// for files of other users unless the process may override that, so fall back to a plain open.
// Nothing is read before the staging has found the file to be the regular file the walk saw,
// and reading a regular file never waits: dropping O_NONBLOCK at once changes nothing but leaves
// no file system reason to answer a read with "try again".
UniqueFd LinuxFileAccess::open(const char* path, Extent extent) const {
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int status_flags = O_NOATIME;
    UniqueFd fd(::openat(root_.get(), path, kFlags | O_NOATIME));
    if (!fd && errno == EPERM) {
        status_flags = 0;
        fd.reset(::openat(root_.get(), path, kFlags));
    }
    if (!fd || ::fcntl(fd.get(), F_SETFL, status_flags) != 0) return {};
    // Read ahead further only for a whole file: a first part is one read of what is asked.
    if (extent == Extent::ToTheEnd) ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return fd;
}

bool LinuxFileAccess::identify(const File& file, dw::fs::EntryAttributes& opened) const {
    struct stat st;
    if (::fstat(file.get(), &st) != 0) return false;
    opened = dw::fs::linux_impl::attributes_of(st);
    return true;
}

}  // namespace dw::engine
