// The Windows side of the walk behind walk_tree, measure_tree and the tree removal (the rules are
// in fs/tree_walk_core.hpp): every folder is opened relative to its parent's handle as itself
// (never through a link or junction), checked to be a folder and not a link, and listed in
// batches by handle; entries are classified from the listing alone. The root's volume holds
// every item, since the walk enters no junction or mount point: its serial number is the device
// of every item's id.
//
//   WalkFolders   the adapter: raw folder operations on handles
//   TreeWalker    the walk over them
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <system_error>

#include "fs/tree_walk_core.hpp"
#include "fs/windows/directory_reader.hpp"
#include "fs/windows/handle.hpp"

namespace dw::fs::windows_impl {

class WalkFolders {
public:
    using Folder = UniqueHandle;
    using RawFolder = HANDLE;
    using Error = DWORD;

    static constexpr RawFolder kNoFolder = nullptr;
    // Where a walk by path starts: names are then whole paths.
    static constexpr RawFolder kFromPath = nullptr;
    static constexpr NativeChar kSeparator = L'\\';
    // Handles are not scarce: every folder of the branch stays open.
    static constexpr std::size_t kOpenBudget = 0;

    static bool is_separator(NativeChar c) { return c == L'\\' || c == L'/'; }
    // Items are reported below the root as it was given, without a separator at its end (a
    // volume's root keeps its own).
    static NativeView trim_root(NativeView path);
    static std::error_code error_code_of(Error error);

    bool read_root(HANDLE parent, NativeView name, EntryAttributes& attributes, Error& error);
    UniqueHandle open_root(HANDLE parent, NativeView name, Error& error);
    UniqueHandle open_folder(HANDLE parent, NativeView name, Error& error);
    Error list(HANDLE folder, ChildSink<Error>& sink);

private:
    UniqueHandle root_;  // the root as read_root found it, until open_root opens it for listing
    std::uint64_t volume_ = 0;
    DirectoryReader reader_;
};

using TreeWalker = TreeWalkCore<WalkFolders>;

}  // namespace dw::fs::windows_impl

namespace dw::fs {
extern template class TreeWalkCore<windows_impl::WalkFolders>;
}
