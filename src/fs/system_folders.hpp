// The walk's adapter of the system being built, under one name for the portable walk and removal
// (walk.cpp, removal.cpp): every other file names its own system's adapter directly.
#pragma once

#ifdef _WIN32
#include "fs/windows/tree_walker.hpp"

namespace dw::fs {
using SystemWalk = windows_impl::WalkFolders;
}
#else
#include "fs/linux/tree_walker.hpp"

namespace dw::fs {
using SystemWalk = linux_impl::WalkFolders;
}
#endif
