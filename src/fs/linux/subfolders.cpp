#include "fs/subfolders.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "fs/linux/descriptor.hpp"

namespace dw::fs {

using linux_impl::is_dot_or_dot_dot;
using linux_impl::kFolderOpenFlags;
using linux_impl::UniqueFd;

dw::Expected<std::vector<Subfolder>, std::string> list_subfolders(const std::filesystem::path& folder) {
    // The folder itself may be reached through a link (the chooser shows where it leads); what
    // is inside is never followed.
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return dw::fail(std::string(std::strerror(errno)));
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd.get()), ::closedir);
    if (!dir) return dw::fail(std::string(std::strerror(errno)));
    fd.release();  // the stream owns it now
    std::vector<Subfolder> folders;
    for (;;) {
        errno = 0;
        const struct dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) return dw::fail(std::string(std::strerror(errno)));
            break;
        }
        const char* name = entry->d_name;
        if (is_dot_or_dot_dot(name)) continue;
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
        struct stat st;
        if (::fstatat(::dirfd(dir.get()), name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) continue;
        // Opening is the only sure test: permission bits say nothing for root, ACLs or
        // mounts that refuse us.
        const UniqueFd child(::openat(::dirfd(dir.get()), name, kFolderOpenFlags));
        folders.push_back({name, static_cast<bool>(child)});
    }
    return folders;
}

}  // namespace dw::fs
