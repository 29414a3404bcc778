// The Linux side of the removal: entries are reached through folders opened one by one without
// following links, and removed relative to their folder's descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "fs/linux/stat_conversion.hpp"
#include "fs/linux/tree_removal.hpp"
#include "fs/removal_folders.hpp"

namespace dw::fs {

using linux_impl::kFolderPathFlags;
using linux_impl::UniqueFd;

bool RemovalFolders::open_parent(const std::filesystem::path& path, UniqueFd& folder, NativeString& name) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) {
        errno = ec.value();
        return false;
    }
    std::vector<std::string> parts;
    for (const auto& part : absolute.relative_path()) parts.push_back(part.native());
    while (!parts.empty() && parts.back().empty()) parts.pop_back();  // trailing separator
    if (parts.empty() || parts.back() == "." || parts.back() == "..") {
        errno = EINVAL;
        return false;
    }
    // Every folder on the way, the parent included, is only a place to start the next *at()
    // call from (openat, fstatat, unlinkat), which needs search permission but not read.
    UniqueFd fd(::open("/", kFolderPathFlags));
    for (std::size_t i = 0; fd && i + 1 < parts.size(); ++i) {
        fd = UniqueFd(::openat(fd.get(), parts[i].c_str(), kFolderPathFlags));
    }
    if (!fd) return false;
    folder = std::move(fd);
    name = std::move(parts.back());
    return true;
}

bool RemovalFolders::read_entry(int folder, NativeView name, EntryAttributes& attributes) {
    struct stat st;
    if (::fstatat(folder, name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    attributes = linux_impl::attributes_of(st);
    return true;
}

bool RemovalFolders::remove_entry(int folder, NativeView name, EntryKind kind) {
    return ::unlinkat(folder, name.data(), kind == EntryKind::Directory ? AT_REMOVEDIR : 0) == 0;
}

bool linux_impl::open_parent_folder(const std::filesystem::path& path, ParentFolder& parent) {
    return RemovalFolders::open_parent(path, parent.fd, parent.name);
}

}  // namespace dw::fs
