/*
 * Supplies the descriptor operations that TreeWalkCore is built on. Errors are carried as errno
 * values, through an out parameter or as list's return. Folders are opened with openat relative to
 * a parent descriptor. reopen accepts a folder only when its device and inode still match the
 * recorded FileId. list reads raw getdents64 records into one buffer owned by the walker and runs
 * fstatat on each child without following links. A child whose stat fails still reaches the sink,
 * with its errno and a kind guessed from d_type.
 */
#include "fs/linux/tree_walker.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "fs/linux/stat_conversion.hpp"

namespace dw::fs {

namespace linux_impl {

namespace {

// The bytes asked for per getdents64 call; a larger folder simply takes more calls.
constexpr std::size_t kDirentBufferSize = 64 * 1024;

// Used only when fstatat fails. DT_UNKNOWN stays Unknown because some file systems leave d_type
// unfilled.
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

// Allocated once and reused by every list call on this walker.
WalkFolders::WalkFolders() : dirents_(new char[kDirentBufferSize]) {}

bool WalkFolders::read_root(int parent, NativeView name, EntryAttributes& attributes, Error& error) {
    struct stat st;
    if (::fstatat(parent, name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno;
        return false;
    }
    attributes = attributes_of(st);
    return true;
}

UniqueFd WalkFolders::open_root(int parent, NativeView name, Error& error) { return open_folder(parent, name, error); }

UniqueFd WalkFolders::open_folder(int parent, NativeView name, Error& error) {
    UniqueFd fd(::openat(parent, name.data(), kFolderOpenFlags));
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
    // For example, if the folder was renamed away and a new one created under its name, the inode
    // differs and the walk does not descend into the stranger.
    if (static_cast<std::uint64_t>(st.st_dev) != id.device || static_cast<std::uint64_t>(st.st_ino) != id.index) {
        error = ESTALE;  // another folder took its name since it was listed
        return {};
    }
    return fd;
}

WalkFolders::Error WalkFolders::list(int folder, ChildSink<Error>& sink) {
    for (;;) {
        // Each call continues from the descriptor's offset, so listing the same descriptor a
        // second time yields nothing; 0 marks the end.
        const ssize_t got = ::getdents64(folder, dirents_.get(), kDirentBufferSize);
        if (got == 0) return 0;
        if (got < 0) return errno;
        for (ssize_t pos = 0; pos < got;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(dirents_.get() + pos);
            // Advanced before any skip, so the "." and ".." records still move the position.
            pos += entry->d_reclen;
            const char* name = entry->d_name;
            if (is_dot_or_dot_dot(name)) continue;
            const NativeView view(name, std::strlen(name));
            struct stat st;
            if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                sink.add(view, attributes_of(st));
            } else {
                // Saved at once, before constructing the fallback record.
                const int error = errno;
                EntryAttributes guessed;
                guessed.kind = kind_of_dirent_type(entry->d_type);
                sink.add(view, guessed, error);
            }
        }
    }
}

}  // namespace linux_impl

// Matches the extern template declaration in the header, so the walk's template code is compiled
// only here.
template class TreeWalkCore<linux_impl::WalkFolders>;

}  // namespace dw::fs
