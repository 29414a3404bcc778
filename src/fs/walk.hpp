// Depth-first walk of a folder tree: never follows links, has no depth limit, and reports entries
// that cannot be read as items instead of failing.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

#include "fs/entry.hpp"
#include "fs/function_ref.hpp"

namespace dw::fs {

enum class WalkOrder {
    ParentsFirst,   // a folder before its contents (scans)
    ContentsFirst,  // a folder after everything beneath it (removal)
};

enum class WalkControl {
    Continue,
    SkipChildren,  // only meaningful for a folder yielded parents-first
    Stop,          // end the walk at once
};

// One yielded item. The views point into the walker's reused buffers and are valid only
// during the callback; copy what must outlive it.
struct WalkItem {
    NativeView path;  // full path (root joined with the names below it), NUL-terminated
    NativeView name;  // last component of `path`
    EntryKind kind = EntryKind::Unknown;
    std::uint64_t size = 0;
    FileTime last_write = 0;
    std::uint32_t owner_uid = 0;
    FileId id;              // index 0 where the listing does not tell
    std::uint64_t allocated = 0;  // as EntryAttributes
    std::uint32_t links = 0;
    std::size_t depth = 0;  // 0 for the root

    // Set on an error item: the entry could not be read (kind Unknown or as the listing
    // guessed it), or the folder at `path` could not be opened or listed (kind Directory; the
    // folder's own item is yielded separately, before this one parents-first, after it
    // contents-first).
    std::error_code error;

    bool is_error() const { return static_cast<bool>(error); }
    std::string error_text() const { return error.message(); }
    std::filesystem::path to_path() const { return std::filesystem::path(NativeString(path)); }
};

using WalkVisitor = FunctionRef<WalkControl(const WalkItem&)>;
// Returns true for a folder that must not be descended into. The folder itself is still yielded.
using WalkPrune = FunctionRef<bool(const WalkItem&)>;

// Walks `root` and everything beneath it, the root itself included (depth 0). A root that is a
// link is yielded as a link and not followed. Returns false if the visitor stopped the walk.
bool walk_tree(const std::filesystem::path& root, WalkOrder order, WalkVisitor visit,
               WalkPrune prune = {});

}  // namespace dw::fs
