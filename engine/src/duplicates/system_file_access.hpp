// The file access of the system being built, for the content reader.
//
//   SystemFileAccess   LinuxFileAccess or WindowsFileAccess
#pragma once

#ifdef _WIN32
#include "duplicates/windows/file_access.hpp"
#else
#include "duplicates/linux/file_access.hpp"
#endif

namespace dw::engine {

#ifdef _WIN32
using SystemFileAccess = WindowsFileAccess;
#else
using SystemFileAccess = LinuxFileAccess;
#endif

static_assert(FileAccess<SystemFileAccess>);

}  // namespace dw::engine
