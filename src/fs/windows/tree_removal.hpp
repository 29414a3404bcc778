// Removal relative to an open parent folder; the public functions in fs/removal.hpp resolve the
// parent safely and call these. Tests use the hook to change the tree at the moment a folder is
// about to be opened.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "fs/removal.hpp"
#include "fs/walk.hpp"
#include "fs/windows/handle.hpp"

namespace dw::fs::windows_impl {

// Removes the folder `name` of `parent`, contents first. `before_descend` (optional) is called
// with each folder just before it is opened.
RemovalOutcome remove_tree_at(HANDLE parent, std::wstring_view name, std::wstring_view display,
                              FunctionRef<void(const WalkItem&)> before_descend);

// An open handle of the folder holding `path`'s last component, reached from the volume's root
// one folder at a time, each opened as itself and refused if it is a link or junction, and that
// last component.
struct ParentFolder {
    UniqueHandle handle;
    std::wstring name;
};

// False with `error` set when a folder on the way cannot be opened or is a link.
bool open_parent_folder(const std::filesystem::path& path, ParentFolder& parent, DWORD& error);

}  // namespace dw::fs::windows_impl
