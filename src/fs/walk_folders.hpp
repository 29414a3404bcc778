// The raw folder operations the walk runs on (its rules are in tree_walk_core.hpp), declared
// once for every system and defined by each: linux/walk_folders.cpp on descriptors,
// windows/walk_folders.cpp on handles. Only what the systems' handles are differs, below.
//
//   WalkFolders   the adapter, with the contract tree_walk_core.hpp lists
//   TreeWalker    the walk over it, compiled once (in the system's walk_folders.cpp)
#pragma once

#include <cstddef>
#include <memory>
#include <system_error>
#include <utility>

#include "fs/entry.hpp"
#include "fs/tree_walk_core.hpp"

#ifdef _WIN32
#include <windows.h>

#include "fs/windows/handle.hpp"

namespace dw::fs::system_folder {
using Owner = windows_impl::UniqueHandle;
using Error = DWORD;
inline constexpr HANDLE kNone = nullptr;
inline constexpr HANDLE kFromPath = nullptr;  // a walk by path opens its root by the whole path
inline constexpr std::size_t kOpenBudget = 0;  // handles are not scarce: the whole branch stays open
}  // namespace dw::fs::system_folder
#else
#include <fcntl.h>

#include "fs/linux/descriptor.hpp"

namespace dw::fs::system_folder {
using Owner = linux_impl::UniqueFd;
using Error = int;  // errno
inline constexpr int kNone = -1;
inline constexpr int kFromPath = AT_FDCWD;  // names are then whole paths
// Descriptors are limited: deeper branches close their shallowest folders.
inline constexpr std::size_t kOpenBudget = 96;
}  // namespace dw::fs::system_folder
#endif

namespace dw::fs {

class WalkFolders {
public:
    using Folder = system_folder::Owner;
    using RawFolder = decltype(std::declval<const Folder&>().get());
    using Error = system_folder::Error;

    static constexpr RawFolder kNoFolder = system_folder::kNone;
    static constexpr RawFolder kFromPath = system_folder::kFromPath;
    static constexpr std::size_t kOpenBudget = system_folder::kOpenBudget;

    // The root's path as its items report it: without separators at its end, but for a volume's
    // root's own (on Linux a trailing slash would also make the kernel follow a root link).
    static NativeView trim_root(NativeView path);
    static std::error_code error_code_of(Error error);

    WalkFolders();
    ~WalkFolders();
    WalkFolders(const WalkFolders&) = delete;
    WalkFolders& operator=(const WalkFolders&) = delete;

    bool read_root(RawFolder parent, NativeView name, EntryAttributes& attributes, Error& error);
    Folder open_root(RawFolder parent, NativeView name, Error& error);
    Folder open_folder(RawFolder parent, NativeView name, Error& error);
    Folder reopen(RawFolder parent, NativeView name, const FileId& id, Error& error);  // with a budget only
    Error list(RawFolder folder, ChildSink<Error>& sink);

private:
    struct State;  // the system's: its listing buffers, what it keeps of the root
    std::unique_ptr<State> state_;
};

extern template class TreeWalkCore<WalkFolders>;
using TreeWalker = TreeWalkCore<WalkFolders>;

}  // namespace dw::fs
