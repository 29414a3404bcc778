#include "fs/list_children.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "fs/linux/descriptor.hpp"
#include "fs/linux/stat_conversion.hpp"

namespace dw::fs {

namespace {

struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

dw::Expected<std::vector<ChildEntry>, std::string> list_children(const std::filesystem::path& folder) {
    // The folder itself may be reached through links, so not the walk's no-link flags.
    linux_impl::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return dw::fail(std::string(std::strerror(errno)));
    const std::unique_ptr<DIR, CloseDir> dir(::fdopendir(fd.get()));
    if (!dir) return dw::fail(std::string(std::strerror(errno)));
    fd.release();  // closedir closes it now
    std::vector<ChildEntry> children;
    for (;;) {
        errno = 0;
        const struct dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) return dw::fail(std::string(std::strerror(errno)));
            break;
        }
        const char* name = entry->d_name;
        if (linux_impl::is_dot_or_dot_dot(name)) continue;
        ChildEntry child;
        child.name = name;
        child.path = folder / child.name;
        struct stat st;
        if (::fstatat(::dirfd(dir.get()), name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            child.attributes = linux_impl::attributes_of(st);
        } else {
            child.error = std::error_code(errno, std::system_category());
        }
        children.push_back(std::move(child));
    }
    return children;
}

}  // namespace dw::fs
