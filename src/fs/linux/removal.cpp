#include "fs/removal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fs/linux/stat_conversion.hpp"
#include "fs/linux/tree_removal.hpp"
#include "fs/linux/tree_walker.hpp"

namespace dw::fs {

namespace linux_impl {

namespace {

RemovalOutcome remove_non_folder_at(int parent_fd, const char* name, const struct stat& st) {
    if (::unlinkat(parent_fd, name, 0) != 0) return {};
    // A link frees nothing of what it points to; its own length is not counted.
    return {true, S_ISLNK(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size)};
}

}  // namespace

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

RemovalOutcome remove_tree_at(int parent_fd, const char* name, std::string_view display,
                              FunctionRef<void(const WalkItem&)> before_descend) {
    RemovalOutcome outcome;
    bool failed = false;
    TreeWalker walker(true);
    walker.run(
        parent_fd, name, display, WalkOrder::ContentsFirst,
        [&](const WalkItem& item) {
            if (before_descend) before_descend(item);
            return false;
        },
        [&](const WalkItem& item, int dir_fd) {
            if (item.is_error() || dir_fd < 0) {
                failed = true;
                return WalkControl::Continue;
            }
            if (item.depth == 0) {
                // The root was checked to be a folder; anything else here was swapped in.
                if (item.kind != EntryKind::Directory || ::unlinkat(dir_fd, name, AT_REMOVEDIR) != 0) {
                    failed = true;
                }
                return WalkControl::Continue;
            }
            const char* item_name = item.name.data();  // NUL-terminated: the tail of the path
            if (item.kind == EntryKind::Directory) {
                if (::unlinkat(dir_fd, item_name, AT_REMOVEDIR) != 0) failed = true;
            } else if (::unlinkat(dir_fd, item_name, 0) == 0) {
                if (item.kind != EntryKind::Link) outcome.freed_bytes += item.size;
            } else {
                failed = true;
            }
            return WalkControl::Continue;
        });
    outcome.removed = !failed;
    return outcome;
}

}  // namespace linux_impl

namespace {

enum class Expect { AnyKind, NonFolder, Folder };

RemovalOutcome remove_checked(const std::filesystem::path& path, Expect expect) {
    linux_impl::ParentFolder parent;
    if (!linux_impl::open_parent_folder(path, parent)) return {};
    struct stat st;
    if (::fstatat(parent.fd.get(), parent.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
    const bool folder = S_ISDIR(st.st_mode);
    if ((expect == Expect::Folder && !folder) || (expect == Expect::NonFolder && folder)) return {};
    if (!folder) return linux_impl::remove_non_folder_at(parent.fd.get(), parent.name.c_str(), st);
    return linux_impl::remove_tree_at(parent.fd.get(), parent.name.c_str(), path.native(), {});
}

}  // namespace

RemovalOutcome remove_permanently(const std::filesystem::path& path) {
    return remove_checked(path, Expect::AnyKind);
}

RemovalOutcome remove_file(const std::filesystem::path& path) {
    return remove_checked(path, Expect::NonFolder);
}

RemovalOutcome remove_tree_permanently(const std::filesystem::path& path) {
    return remove_checked(path, Expect::Folder);
}

struct RemovalBatch::OpenFolder {
    std::string text;  // the parent's path, as the entries name it
    linux_impl::UniqueFd fd;
};

RemovalBatch::RemovalBatch() = default;
RemovalBatch::~RemovalBatch() = default;

RemovalOutcome RemovalBatch::remove(const std::filesystem::path& path) {
    const std::string name = path.filename().native();
    // Only a plain last component names an entry of its parent folder.
    if (name.empty() || name == "." || name == ".." || !path.is_absolute()) return remove_permanently(path);
    const std::filesystem::path parent_text = path.parent_path();
    if (!folder_ || folder_->text != parent_text.native()) {
        folder_.reset();
        linux_impl::ParentFolder parent;
        if (!linux_impl::open_parent_folder(path, parent)) return {};
        folder_ = std::make_unique<OpenFolder>(OpenFolder{parent_text.native(), std::move(parent.fd)});
    }
    const int fd = folder_->fd.get();
    struct stat st;
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
    if (!S_ISDIR(st.st_mode)) return linux_impl::remove_non_folder_at(fd, name.c_str(), st);
    return linux_impl::remove_tree_at(fd, name.c_str(), path.native(), {});
}

std::uint64_t measure_tree(const std::filesystem::path& path) {
    // Reached like removal reaches it, so a link swapped in above the entry measures nothing.
    linux_impl::ParentFolder parent;
    if (!linux_impl::open_parent_folder(path, parent)) return 0;
    std::uint64_t total = 0;
    linux_impl::TreeWalker walker(false);
    walker.run(parent.fd.get(), parent.name.c_str(), path.native(), WalkOrder::ParentsFirst, {},
               [&](const WalkItem& item, int) {
                   if (!item.is_error() && item.kind == EntryKind::File) total += item.size;
                   return WalkControl::Continue;
               });
    return total;
}

}  // namespace dw::fs
