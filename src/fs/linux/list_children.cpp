/*
 * Lists one folder's entries with their attributes read without following links, through a
 * passed-in read function so tests can make the listing fail part-way. The folder is opened by
 * path, handed to fdopendir, and each name is examined with fstatat relative to the open
 * directory. Failing to open the folder is the whole call's error; a failure on one entry or in
 * the middle of the listing is recorded on a ChildEntry instead, so the caller keeps what was
 * read.
 */
#include "fs/list_children.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "fs/linux/descriptor.hpp"
#include "fs/linux/directory_listing.hpp"
#include "fs/linux/stat_conversion.hpp"

namespace dw::fs {

namespace {

struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

namespace linux_impl {

dw::Expected<std::vector<ChildEntry>, std::string> list_children_with(const std::filesystem::path& folder,
                                                                      ReadEntry read_entry) {
    // The folder itself may be reached through links, so not the walk's no-link flags.
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return dw::fail(std::string(std::strerror(errno)));
    const std::unique_ptr<DIR, CloseDir> dir(::fdopendir(fd.get()));
    if (!dir) return dw::fail(std::string(std::strerror(errno)));
    // On success fdopendir owns the descriptor; releasing it stops UniqueFd from closing it a
    // second time. On failure UniqueFd still closes it.
    fd.release();  // closedir closes it now
    std::vector<ChildEntry> children;
    for (;;) {
        // readdir leaves errno alone at the end, so only a nonzero errno after a null return marks
        // an error.
        errno = 0;
        const struct dirent* entry = read_entry(dir.get());
        if (entry == nullptr) {
            if (errno != 0) {
                // What was listed stays; the rest is one child that could not be read.
                ChildEntry unreadable;
                // No entry was returned, so the unreadable child carries the folder's own path and
                // no name.
                unreadable.path = folder;
                unreadable.error = std::error_code(errno, std::system_category());
                children.push_back(std::move(unreadable));
            }
            break;
        }
        const char* name = entry->d_name;
        if (is_dot_or_dot_dot(name)) continue;
        ChildEntry child;
        child.name = name;
        child.path = folder / child.name;
        struct stat st;
        // Looking the name up relative to the open directory keeps a rename of the folder during
        // the listing from redirecting it; AT_SYMLINK_NOFOLLOW gives a link's own attributes.
        if (::fstatat(::dirfd(dir.get()), name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            child.attributes = attributes_of(st);
        } else {
            child.error = std::error_code(errno, std::system_category());
        }
        children.push_back(std::move(child));
    }
    return children;
}

}  // namespace linux_impl

dw::Expected<std::vector<ChildEntry>, std::string> list_children(const std::filesystem::path& folder) {
    // readdir already keeps ReadEntry's contract.
    return linux_impl::list_children_with(folder, [](DIR* dir) -> const struct dirent* { return ::readdir(dir); });
}

}  // namespace dw::fs
