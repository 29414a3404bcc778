// The Linux side of the walk behind walk_tree, measure_tree and the tree removal (the rules are
// in fs/tree_walk_core.hpp): folders are opened relative to their parent's descriptor without
// following links, each folder is listed once with getdents64, and every entry costs one
// fstatat and no allocation once buffers have grown. Descriptors are a limited resource, so a
// deep branch keeps only its deepest folders open; a folder closed that way is reopened by name
// only while it is still the same folder (device and inode).
//
//   WalkFolders   the adapter: raw folder operations on descriptors
//   TreeWalker    the walk over them
#pragma once

#include <fcntl.h>

#include <cstddef>
#include <memory>
#include <system_error>

#include "fs/linux/descriptor.hpp"
#include "fs/tree_walk_core.hpp"

namespace dw::fs::linux_impl {

class WalkFolders {
public:
    using Folder = UniqueFd;
    using RawFolder = int;
    using Error = int;  // errno

    static constexpr RawFolder kNoFolder = -1;
    // Where a walk by path starts: names are then whole paths.
    static constexpr RawFolder kFromPath = AT_FDCWD;
    static constexpr NativeChar kSeparator = '/';
    // Descriptors kept open along the current branch; deeper trees close the shallowest folders.
    static constexpr std::size_t kOpenBudget = 96;

    static bool is_separator(NativeChar c) { return c == '/'; }
    // A trailing slash would make the kernel follow a root that is a link.
    static NativeView trim_root(NativeView path) {
        while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
        return path;
    }
    static std::error_code error_code_of(Error error) { return {error, std::system_category()}; }

    WalkFolders();

    bool read_root(int parent, NativeView name, EntryAttributes& attributes, Error& error);
    UniqueFd open_root(int parent, NativeView name, Error& error);
    UniqueFd open_folder(int parent, NativeView name, Error& error);
    UniqueFd reopen(int parent, NativeView name, const FileId& id, Error& error);
    Error list(int folder, ChildSink<Error>& sink);

private:
    std::unique_ptr<char[]> dirents_;
};

using TreeWalker = TreeWalkCore<WalkFolders>;

}  // namespace dw::fs::linux_impl

namespace dw::fs {
extern template class TreeWalkCore<linux_impl::WalkFolders>;
}
