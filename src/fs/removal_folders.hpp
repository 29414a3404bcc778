// The raw operations the removal (removal.cpp) runs on, declared once for every system and
// defined by each (linux/removal.cpp, windows/removal.cpp) on the walk's folders: the rules of
// what is removed, in which order and what it frees stay in one place.
#pragma once

#include <filesystem>

#include "fs/entry.hpp"
#include "fs/walk_folders.hpp"

namespace dw::fs {

struct RemovalFolders {
    using Folder = WalkFolders::Folder;
    using RawFolder = WalkFolders::RawFolder;

    // The folder holding `path`'s last component, reached from the top of the file system one
    // folder at a time, each opened as itself and refused if it is a link (or a junction), and
    // that last component. False when a folder on the way cannot be opened or is a link.
    static bool open_parent(const std::filesystem::path& path, Folder& folder, NativeString& name);

    // The attributes of `name` in `folder`, a link not followed.
    static bool read_entry(RawFolder folder, NativeView name, EntryAttributes& attributes);

    // Removes `name` from `folder` as the kind the caller saw (a folder must be empty by then);
    // where the system allows, an entry swapped for another kind since is left alone. A
    // read-only file is removed too.
    static bool remove_entry(RawFolder folder, NativeView name, EntryKind kind);
};

}  // namespace dw::fs
