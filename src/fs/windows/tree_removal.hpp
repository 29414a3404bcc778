// The Windows side of the removal (the rules are in fs/removal.cpp): entries are reached through
// folders opened one by one as themselves, each refused if it is a link or junction, and deleted
// by a handle opened relative to their folder's, read-only or not.
//
//   ParentFolder, open_parent_folder   the folder holding a path's last component, reached from
//                                      the volume's root without following links
//   RemovalFolders                     the adapter: raw removal operations on handles
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "fs/entry.hpp"
#include "fs/windows/handle.hpp"
#include "fs/windows/tree_walker.hpp"

namespace dw::fs::windows_impl {

// An open handle of the folder holding `path`'s last component, reached from the volume's root
// one folder at a time, each opened as itself and refused if it is a link or junction, and that
// last component.
struct ParentFolder {
    UniqueHandle handle;
    std::wstring name;
};

// False with `error` set when a folder on the way cannot be opened or is a link.
bool open_parent_folder(const std::filesystem::path& path, ParentFolder& parent, DWORD& error);

struct RemovalFolders {
    using Walk = WalkFolders;

    // open_parent_folder, as the removal keeps it.
    static bool open_parent(const std::filesystem::path& path, UniqueHandle& folder, NativeString& name);
    // The attributes of `name` in `folder`, a link or junction not followed.
    static bool read_entry(HANDLE folder, NativeView name, EntryAttributes& attributes);
    // Deletes `name` from `folder` (a read-only one too), but only while it is still of the kind
    // the caller saw: an entry swapped for another kind since is left alone.
    static bool remove_entry(HANDLE folder, NativeView name, EntryKind kind);
};

}  // namespace dw::fs::windows_impl
