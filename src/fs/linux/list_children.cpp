#include "fs/list_children.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fs/linux/stat_conversion.hpp"

namespace dw::fs {

dw::Expected<std::vector<ChildEntry>, std::string> list_children(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return dw::fail(std::string(std::strerror(errno)));
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        const int error = errno;
        ::close(fd);
        return dw::fail(std::string(std::strerror(error)));
    }
    std::vector<ChildEntry> children;
    for (;;) {
        errno = 0;
        const struct dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            if (errno != 0) {
                const int error = errno;
                ::closedir(dir);
                return dw::fail(std::string(std::strerror(error)));
            }
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        ChildEntry child;
        child.name = name;
        child.path = folder / child.name;
        struct stat st;
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            child.attributes = linux_impl::attributes_of(st);
        } else {
            child.error = std::strerror(errno);
        }
        children.push_back(std::move(child));
    }
    ::closedir(dir);
    return children;
}

}  // namespace dw::fs
