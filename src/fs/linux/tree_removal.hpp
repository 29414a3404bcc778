// Removal relative to an open parent folder; the public functions in fs/removal.hpp resolve the
// parent safely and call these. Tests use the hook to change the tree at the moment a folder is
// about to be opened.
#pragma once

#include <string>
#include <string_view>

#include "fs/linux/descriptor.hpp"
#include "fs/removal.hpp"
#include "fs/walk.hpp"

namespace dw::fs::linux_impl {

// Removes the folder `name` of `parent_fd`, contents first. `before_descend` (optional) is called
// with each folder just before it is opened.
RemovalOutcome remove_tree_at(int parent_fd, const char* name, std::string_view display,
                              FunctionRef<void(const WalkItem&)> before_descend);

// A descriptor (O_PATH: no read permission needed) of the folder holding `path`'s last
// component, reached from "/" one component at a time without following links, and that last
// component.
struct ParentFolder {
    UniqueFd fd;
    std::string name;
};

// False (with errno set) when a folder on the way cannot be opened or is a link.
bool open_parent_folder(const std::filesystem::path& path, ParentFolder& parent);

}  // namespace dw::fs::linux_impl
