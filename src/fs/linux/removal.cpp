#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "fs/linux/stat_conversion.hpp"
#include "fs/linux/tree_removal.hpp"

namespace dw::fs::linux_impl {

bool open_parent_folder(const std::filesystem::path& path, ParentFolder& parent) {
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
    parent.fd = std::move(fd);
    parent.name = parts.back();
    return true;
}

bool RemovalFolders::open_parent(const std::filesystem::path& path, UniqueFd& folder, NativeString& name) {
    ParentFolder parent;
    if (!open_parent_folder(path, parent)) return false;
    folder = std::move(parent.fd);
    name = std::move(parent.name);
    return true;
}

bool RemovalFolders::read_entry(int folder, NativeView name, EntryAttributes& attributes) {
    struct stat st;
    if (::fstatat(folder, name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    attributes = attributes_of(st);
    return true;
}

bool RemovalFolders::remove_entry(int folder, NativeView name, EntryKind kind) {
    return ::unlinkat(folder, name.data(), kind == EntryKind::Directory ? AT_REMOVEDIR : 0) == 0;
}

}  // namespace dw::fs::linux_impl
