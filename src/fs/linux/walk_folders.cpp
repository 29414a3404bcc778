// The Linux side of the walk: folders are opened relative to their parent's descriptor without
// following links, each folder is listed once with getdents64, and every entry costs one fstatat
// and no allocation once buffers have grown. A folder closed to stay within the descriptor
// budget is reopened by name only while it is still the same folder (device and inode).
#include "fs/walk_folders.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "fs/linux/stat_conversion.hpp"

namespace dw::fs {

using linux_impl::UniqueFd;

namespace {

constexpr std::size_t kDirentBufferSize = 64 * 1024;

EntryKind kind_of_dirent_type(unsigned char type) {
    switch (type) {
        case DT_REG: return EntryKind::File;
        case DT_DIR: return EntryKind::Directory;
        case DT_LNK: return EntryKind::Link;
        case DT_UNKNOWN: return EntryKind::Unknown;
        default: return EntryKind::Other;
    }
}

}  // namespace

struct WalkFolders::State {
    std::unique_ptr<char[]> dirents{new char[kDirentBufferSize]};
};

WalkFolders::WalkFolders() : state_(std::make_unique<State>()) {}
WalkFolders::~WalkFolders() = default;

NativeView WalkFolders::trim_root(NativeView path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

std::error_code WalkFolders::error_code_of(Error error) { return {error, std::system_category()}; }

bool WalkFolders::read_root(int parent, NativeView name, EntryAttributes& attributes, Error& error) {
    struct stat st;
    if (::fstatat(parent, name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno;
        return false;
    }
    attributes = linux_impl::attributes_of(st);
    return true;
}

UniqueFd WalkFolders::open_root(int parent, NativeView name, Error& error) { return open_folder(parent, name, error); }

UniqueFd WalkFolders::open_folder(int parent, NativeView name, Error& error) {
    UniqueFd fd(::openat(parent, name.data(), linux_impl::kFolderOpenFlags));
    if (!fd) error = errno;
    return fd;
}

UniqueFd WalkFolders::reopen(int parent, NativeView name, const FileId& id, Error& error) {
    UniqueFd fd = open_folder(parent, name, error);
    if (!fd) return fd;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        error = errno;
        return {};
    }
    if (static_cast<std::uint64_t>(st.st_dev) != id.device || static_cast<std::uint64_t>(st.st_ino) != id.index) {
        error = ESTALE;  // another folder took its name since it was listed
        return {};
    }
    return fd;
}

WalkFolders::Error WalkFolders::list(int folder, ChildSink<Error>& sink) {
    char* const buffer = state_->dirents.get();
    for (;;) {
        const ssize_t got = ::getdents64(folder, buffer, kDirentBufferSize);
        if (got == 0) return 0;
        if (got < 0) return errno;
        for (ssize_t pos = 0; pos < got;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + pos);
            pos += entry->d_reclen;
            const char* name = entry->d_name;
            if (linux_impl::is_dot_or_dot_dot(name)) continue;
            const std::size_t length = std::strlen(name);
            struct stat st;
            if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                linux_impl::read_attributes(st, sink.add_terminated(name, length));
            } else {
                sink.add_terminated(name, length, errno).kind = kind_of_dirent_type(entry->d_type);
            }
        }
    }
}

template class TreeWalkCore<WalkFolders>;

}  // namespace dw::fs
