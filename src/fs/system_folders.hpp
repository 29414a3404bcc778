// The adapters of the system being built, under one name each, for the portable walk and removal
// (walk.cpp, removal.cpp): every other file names its own system's adapter directly.
//
//   SystemWalk      raw folder operations for the walk (fs/tree_walk_core.hpp)
//   SystemRemoval   raw operations for the removal (fs/removal.cpp)
#pragma once

#ifdef _WIN32
#include "fs/windows/tree_removal.hpp"
#include "fs/windows/tree_walker.hpp"

namespace dw::fs {
using SystemWalk = windows_impl::WalkFolders;
using SystemRemoval = windows_impl::RemovalFolders;
}  // namespace dw::fs
#else
#include "fs/linux/tree_removal.hpp"
#include "fs/linux/tree_walker.hpp"

namespace dw::fs {
using SystemWalk = linux_impl::WalkFolders;
using SystemRemoval = linux_impl::RemovalFolders;
}  // namespace dw::fs
#endif
