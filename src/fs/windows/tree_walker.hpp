// The Windows walk engine behind walk_tree, measure_tree and the tree removal: every folder is
// opened relative to its parent's handle as itself (never through a link or junction), checked
// to be a folder and not a link, and listed in batches by handle; entries are classified from
// the listing alone.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fs/walk.hpp"
#include "fs/windows/directory_reader.hpp"
#include "fs/windows/handle.hpp"

namespace dw::fs::windows_impl {

// `folder` is an open handle of the folder holding the item (for the root: the handle the walk
// started from, null when it started from a path), so callers can act on the item by name
// relative to it. It is null for error items.
using FolderVisitor = FunctionRef<WalkControl(const WalkItem&, HANDLE folder)>;

class TreeWalker {
public:
    TreeWalker() = default;
    TreeWalker(const TreeWalker&) = delete;
    TreeWalker& operator=(const TreeWalker&) = delete;

    // Walks the entry `name` of the open folder `parent`, or the entry at the full path `name`
    // when `parent` is null; `display` is the entry's path as items report it. Returns false if
    // stopped.
    bool run(HANDLE parent, std::wstring_view name, std::wstring_view display, WalkOrder order, WalkPrune prune,
             FolderVisitor visit);

private:
    struct Child {
        std::uint32_t name_offset;
        std::uint32_t name_length;
        EntryKind kind;
        DWORD error;
        std::uint64_t size;
        FileTime last_write;
        std::uint64_t file_index;
    };

    struct Level {
        UniqueHandle handle;
        std::size_t path_length = 0;
        std::size_t name_begin = 0;
        std::size_t children_base = 0;
        std::vector<wchar_t> names;  // NUL-terminated names of the children, back to back
        std::vector<Child> children;
        std::size_t next = 0;
    };

    bool load(std::size_t depth);
    UniqueHandle open_folder(HANDLE parent, std::wstring_view name, DWORD& error) const;
    WalkItem item_for(const Child& child, std::size_t depth) const;
    WalkControl emit_error(EntryKind kind, DWORD error, std::size_t depth);
    HANDLE holder_of(std::size_t depth) const;

    std::vector<Level> levels_;
    std::size_t depth_ = 0;
    std::size_t name_begin_ = 0;
    std::wstring path_;
    DirectoryReader reader_;
    FolderVisitor visit_;
    HANDLE parent_ = nullptr;
    Child root_{};
    // The root's volume holds every item: the walk enters no junction or mount point.
    std::uint64_t volume_ = 0;
};

}  // namespace dw::fs::windows_impl
