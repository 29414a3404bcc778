// The folder holding an entry, reached the way the removal reaches it (the trash moves entries
// out of it too).
#pragma once

#include <filesystem>
#include <string>

#include "fs/linux/descriptor.hpp"

namespace dw::fs::linux_impl {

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
