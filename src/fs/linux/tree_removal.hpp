// The Linux side of the removal (the rules are in fs/removal.cpp): entries are reached through
// folders opened one by one without following links, and removed relative to their folder's
// descriptor.
//
//   ParentFolder, open_parent_folder   the folder holding a path's last component, reached from
//                                      "/" without following links (the trash uses it too)
//   RemovalFolders                     the adapter: raw removal operations on descriptors
#pragma once

#include <filesystem>
#include <string>

#include "fs/entry.hpp"
#include "fs/linux/descriptor.hpp"
#include "fs/linux/tree_walker.hpp"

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

struct RemovalFolders {
    using Walk = WalkFolders;

    // open_parent_folder, as the removal keeps it.
    static bool open_parent(const std::filesystem::path& path, UniqueFd& folder, NativeString& name);
    // The attributes of `name` in `folder`, a link not followed.
    static bool read_entry(int folder, NativeView name, EntryAttributes& attributes);
    // Unlinks `name` from `folder`: as a folder (which must be empty) when `kind` is Directory.
    static bool remove_entry(int folder, NativeView name, EntryKind kind);
};

}  // namespace dw::fs::linux_impl
