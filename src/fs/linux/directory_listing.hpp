// The listing behind list_children, with the read of each entry passed in: tests stand in one
// that fails part-way, which real file systems do only when something is wrong with them.
#pragma once

#include <dirent.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "fs/function_ref.hpp"
#include "fs/list_children.hpp"

namespace dw::fs::linux_impl {

// readdir's contract: the next entry, or nullptr at the end (errno 0) or on an error (errno set).
using ReadEntry = FunctionRef<const struct dirent*(DIR*)>;

dw::Expected<std::vector<ChildEntry>, std::string> list_children_with(const std::filesystem::path& folder,
                                                                      ReadEntry read_entry);

}  // namespace dw::fs::linux_impl
