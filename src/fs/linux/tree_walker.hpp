// The Linux walk engine behind walk_tree, measure_tree and the tree removal: folders are opened
// relative to their parent's descriptor without following links, each folder is listed once
// with getdents64, and every entry costs one fstatat and no allocation once buffers have grown.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fs/linux/descriptor.hpp"
#include "fs/walk.hpp"

namespace dw::fs::linux_impl {

// `dir_fd` is an open descriptor of the folder holding the item (for the root: the descriptor
// the walk started from), so that callers can act on the item with the *at() calls. It is -1
// for error items, and when a folder closed to save descriptors could not be reopened as the
// same folder.
using DirVisitor = FunctionRef<WalkControl(const WalkItem&, int dir_fd)>;

class TreeWalker {
public:
    // `want_dir_fd`: reopen folders closed to save descriptors whenever an item is visited, so
    // that `dir_fd` is always usable (removal); otherwise only when a subfolder is opened.
    explicit TreeWalker(bool want_dir_fd);
    ~TreeWalker();
    TreeWalker(const TreeWalker&) = delete;
    TreeWalker& operator=(const TreeWalker&) = delete;

    // Walks the entry `name` of the folder `parent_fd` (AT_FDCWD with a full path works too);
    // `display` is the entry's full path as items report it. Returns false if stopped.
    bool run(int parent_fd, const char* name, std::string_view display, WalkOrder order,
             WalkPrune prune, DirVisitor visit);

private:
    struct Child {
        std::uint32_t name_offset;
        std::uint32_t name_length;
        EntryKind kind;
        int error;  // errno of the failed fstatat, or 0
        std::uint64_t size;
        FileTime last_write;
        std::uint32_t owner_uid;
        dev_t device;
        ino_t inode;
    };

    struct Level {
        UniqueFd fd;                // empty while closed to stay within the descriptor budget
        std::size_t path_length = 0;  // length of the folder's path in path_
        std::size_t name_begin = 0;   // where the folder's own name starts in path_
        std::size_t children_base = 0;  // where the children's names start in path_
        dev_t device = 0;
        ino_t inode = 0;
        std::vector<char> names;      // NUL-terminated names of the children, back to back
        std::vector<Child> children;
        std::size_t next = 0;         // index of the next child to yield
    };

    bool load(std::size_t depth);
    bool ensure_open(std::size_t depth);
    int usable_fd(std::size_t depth);
    void close_all();
    void trim_open_descriptors();
    WalkItem item_for(const Child& child, std::size_t depth) const;
    WalkControl emit_error(EntryKind kind, int error, std::size_t depth);

    std::vector<Level> levels_;
    std::size_t depth_ = 0;  // levels_[0..depth_] are in use
    std::size_t open_count_ = 0;
    std::size_t name_begin_ = 0;  // where the current item's name starts in path_
    bool want_dir_fd_ = false;
    std::string path_;
    std::string scratch_;
    std::unique_ptr<char[]> dirents_;
    DirVisitor visit_;
    int parent_fd_ = -1;
    Child root_{};
};

}  // namespace dw::fs::linux_impl
