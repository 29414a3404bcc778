// The walk's rules, written once for every system: the stack of open folders, parents-first and
// contents-first order, prune, SkipChildren and Stop, error items, the reused buffers of names
// and children, and the item paths built in one string. Each system supplies the raw folder
// operations (walk_folders.hpp); the core is a template over them, so the calls made per entry
// are direct and can be inlined, never virtual.
//
//   is_separator   what the paths of items are joined with
//   HolderUse      whether the visitor needs the holder folder open at every item or not
//   ListedChild    one entry as a listing recorded it
//   ChildSink      where an adapter's listing puts its entries
//   TreeWalkCore   the walk itself, over an adapter
//
// What an adapter supplies (names it is handed are NUL-terminated):
//   Folder, RawFolder, kNoFolder   an owning folder (UniqueFd, UniqueHandle), what its get()
//                                  returns, and what an empty one returns
//   Error, error_code_of(error)    the system's error number (0 for none) and its text
//   trim_root(path)                the root's path as its items report it
//   kOpenBudget                    folders kept open along a branch; 0 for no limit
//   read_root(parent, name, attributes, error)  the root's attributes, a link not followed
//   open_root(parent, name, error)             the root read just before, opened for listing
//   open_folder(parent, name, error)           a listed subfolder opened for listing as itself
//   reopen(parent, name, id, error)            (only with a budget) a folder closed to save
//                                              descriptors, opened again only while it is `id`
//   list(folder, sink)                         every entry but "." and ".." into the sink;
//                                              returns the error that ended the listing early
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fs/entry.hpp"
#include "fs/function_ref.hpp"
#include "fs/walk.hpp"

namespace dw::fs {

enum class HolderUse {
    // The holder handed to the visitor may be kNoFolder where a folder was closed to stay
    // within the adapter's budget; it is reopened only to descend (scans, measuring).
    Descent,
    // Such a folder is reopened before its items are visited, so the visitor can act on them
    // relative to it (removal).
    EveryItem,
};

// "/" everywhere, and on Windows its own "\\" too: what the paths of items are joined with.
inline bool is_separator(NativeChar c) { return c == '/' || c == std::filesystem::path::preferred_separator; }

template <typename Error>
struct ListedChild {
    std::uint32_t name_offset;
    std::uint32_t name_length;
    Error error;  // why the entry's attributes could not be read, or 0
    EntryAttributes attributes;
};

// Appends to a folder's reused buffers: once they have grown, adding costs no allocation.
template <typename Error>
class ChildSink {
public:
    ChildSink(NativeString& names, std::vector<ListedChild<Error>>& children) : names_(names), children_(children) {}

    // Records the entry `name` and returns its attributes for the listing to fill in. An entry
    // that could not be read carries the error, and the kind the listing guessed.
    EntryAttributes& add(NativeView name, Error error = Error{}) {
        EntryAttributes& attributes = start(name.size(), error);
        names_.append(name).push_back(NativeChar{});
        return attributes;
    }

    // The same for a name the system already ended with a NUL, copied with it in one step.
    EntryAttributes& add_terminated(const NativeChar* name, std::size_t length, Error error = Error{}) {
        EntryAttributes& attributes = start(length, error);
        names_.append(name, length + 1);
        return attributes;
    }

private:
    EntryAttributes& start(std::size_t length, Error error) {
        ListedChild<Error>& child = children_.emplace_back();
        child.name_offset = static_cast<std::uint32_t>(names_.size());
        child.name_length = static_cast<std::uint32_t>(length);
        child.error = error;
        return child.attributes;
    }

    NativeString& names_;
    std::vector<ListedChild<Error>>& children_;
};

template <typename Adapter>
class TreeWalkCore {
public:
    using Folder = typename Adapter::Folder;
    using RawFolder = typename Adapter::RawFolder;
    using Error = typename Adapter::Error;
    // `holder` is the open folder holding the item (for the root: the `parent` run() was given),
    // so the visitor can act on the item by name relative to it; kNoFolder for error items.
    using Visitor = FunctionRef<WalkControl(const WalkItem&, RawFolder holder)>;

    explicit TreeWalkCore(HolderUse use = HolderUse::Descent) : use_(use) {}
    TreeWalkCore(const TreeWalkCore&) = delete;
    TreeWalkCore& operator=(const TreeWalkCore&) = delete;

    // Walks the entry `name` of the folder `parent` and everything beneath it; `display` is the
    // entry's full path as items report it. Returns false if the visitor stopped the walk.
    bool run(RawFolder parent, NativeView name, NativeView display, WalkOrder order, WalkPrune prune,
             Visitor visit);

private:
    using Child = ListedChild<Error>;

    struct Level {
        Folder folder;                    // empty while closed to stay within the budget
        std::size_t path_length = 0;      // length of the folder's path in path_
        std::size_t name_begin = 0;       // where the folder's own name starts in path_
        std::size_t children_base = 0;    // where the children's names start in path_
        FileId id;                        // what a reopened folder must still be
        NativeString names;               // NUL-terminated names of the children, back to back
        std::vector<Child> children;
        std::size_t next = 0;             // index of the next child to yield
    };

    // Half the budget is kept open when a closed branch is reopened, so a walk that goes on
    // down does not reopen it at once again.
    static constexpr std::size_t kReopenKeep = Adapter::kOpenBudget / 2;

    bool load(std::size_t depth);
    bool ensure_open(std::size_t depth, Error& error);
    RawFolder holder(std::size_t depth);
    void close_level(Level& level);
    void close_all();
    void trim_open_folders();
    WalkItem item_for(const Child& child, std::size_t depth) const;
    WalkControl emit_error(EntryKind kind, Error error, std::size_t depth);

    Adapter folders_;
    HolderUse use_;
    std::vector<Level> levels_;
    std::size_t depth_ = 0;  // levels_[0..depth_] are in use
    std::size_t open_count_ = 0;
    std::size_t name_begin_ = 0;  // where the current item's name starts in path_
    NativeString path_;
    NativeString scratch_;
    Visitor visit_;
    RawFolder parent_ = Adapter::kNoFolder;
    Child root_{};
};

// The members are defined out of the class, so an adapter's header can declare the one
// instantiation its .cpp makes (extern template) and no other file compiles the walk again.

template <typename Adapter>
void TreeWalkCore<Adapter>::close_level(Level& level) {
    if (level.folder) {
        level.folder.reset();
        --open_count_;
    }
}

template <typename Adapter>
void TreeWalkCore<Adapter>::close_all() {
    for (Level& level : levels_) close_level(level);
}

template <typename Adapter>
WalkItem TreeWalkCore<Adapter>::item_for(const Child& child, std::size_t depth) const {
    WalkItem item;
    item.path = NativeView(path_.data(), path_.size());
    item.name = NativeView(path_.data() + name_begin_, path_.size() - name_begin_);
    item.kind = child.attributes.kind;
    item.size = child.attributes.size;
    item.last_write = child.attributes.last_write;
    item.owner_uid = child.attributes.owner_uid;
    item.id = child.attributes.id;
    item.allocated = child.attributes.allocated;
    item.links = child.attributes.links;
    item.depth = depth;
    if (child.error != Error{}) item.error = Adapter::error_code_of(child.error);
    return item;
}

template <typename Adapter>
WalkControl TreeWalkCore<Adapter>::emit_error(EntryKind kind, Error error, std::size_t depth) {
    Child failed{};
    failed.attributes.kind = kind;
    failed.error = error;
    return visit_(item_for(failed, depth), Adapter::kNoFolder);
}

template <typename Adapter>
bool TreeWalkCore<Adapter>::run(RawFolder parent, NativeView name, NativeView display, WalkOrder order,
                                WalkPrune prune, Visitor visit) {
    close_all();
    visit_ = visit;
    parent_ = parent;
    depth_ = 0;
    path_.assign(Adapter::trim_root(display));
    name_begin_ = path_.size();
    while (name_begin_ > 0 && !is_separator(path_[name_begin_ - 1])) --name_begin_;
    const bool parents_first = order == WalkOrder::ParentsFirst;

    Error error{};
    root_ = Child{};
    if (!folders_.read_root(parent, name, root_.attributes, error)) {
        return emit_error(EntryKind::Unknown, error, 0) != WalkControl::Stop;
    }
    if (root_.attributes.kind != EntryKind::Directory) {
        return visit_(item_for(root_, 0), parent_) != WalkControl::Stop;
    }
    if (parents_first) {
        const WalkControl control = visit_(item_for(root_, 0), parent_);
        if (control == WalkControl::Stop) return false;
        if (control == WalkControl::SkipChildren) return true;
    }
    if (prune && prune(item_for(root_, 0))) {
        return parents_first || visit_(item_for(root_, 0), parent_) != WalkControl::Stop;
    }
    Folder folder = folders_.open_root(parent, name, error);
    if (!folder) {
        if (emit_error(EntryKind::Directory, error, 0) == WalkControl::Stop) return false;
        return parents_first || visit_(item_for(root_, 0), parent_) != WalkControl::Stop;
    }
    if (levels_.empty()) levels_.emplace_back();
    levels_[0].folder = std::move(folder);
    ++open_count_;
    levels_[0].path_length = path_.size();
    levels_[0].name_begin = name_begin_;
    levels_[0].id = root_.attributes.id;
    if (!load(0)) {
        close_all();
        return false;
    }

    bool completed = false;
    for (;;) {
        Level& level = levels_[depth_];
        if (level.next == level.children.size()) {
            // Closed before the folder itself is visited: removal deletes it.
            close_level(level);
            path_.resize(level.path_length);
            name_begin_ = level.name_begin;
            if (!parents_first) {
                const bool at_root = depth_ == 0;
                const Child self = at_root ? root_ : levels_[depth_ - 1].children[levels_[depth_ - 1].next - 1];
                const RawFolder self_holder = at_root ? parent_ : holder(depth_ - 1);
                if (visit_(item_for(self, depth_), self_holder) == WalkControl::Stop) break;
            }
            if (depth_ == 0) {
                completed = true;
                break;
            }
            --depth_;
            continue;
        }

        const Child child = level.children[level.next++];
        path_.resize(level.children_base);
        path_.append(level.names.data() + child.name_offset, child.name_length);
        name_begin_ = level.children_base;
        const std::size_t item_depth = depth_ + 1;

        if (child.error != Error{}) {
            if (visit_(item_for(child, item_depth), Adapter::kNoFolder) == WalkControl::Stop) break;
            continue;
        }
        if (child.attributes.kind != EntryKind::Directory) {
            if (visit_(item_for(child, item_depth), holder(depth_)) == WalkControl::Stop) break;
            continue;
        }
        if (parents_first) {
            const WalkControl control = visit_(item_for(child, item_depth), holder(depth_));
            if (control == WalkControl::Stop) break;
            if (control == WalkControl::SkipChildren) continue;
        }
        if (prune && prune(item_for(child, item_depth))) {
            if (!parents_first && visit_(item_for(child, item_depth), holder(depth_)) == WalkControl::Stop) break;
            continue;
        }
        Folder child_folder;
        Error open_error{};
        if (ensure_open(depth_, open_error)) {
            const Level& parent_level = levels_[depth_];
            child_folder = folders_.open_folder(
                parent_level.folder.get(), NativeView(parent_level.names.data() + child.name_offset, child.name_length),
                open_error);
        }
        if (!child_folder) {
            if (emit_error(EntryKind::Directory, open_error, item_depth) == WalkControl::Stop) break;
            if (!parents_first && visit_(item_for(child, item_depth), holder(depth_)) == WalkControl::Stop) break;
            continue;
        }

        if (levels_.size() <= item_depth) levels_.emplace_back();
        Level& opened = levels_[item_depth];
        opened.folder = std::move(child_folder);
        ++open_count_;
        opened.path_length = path_.size();
        opened.name_begin = name_begin_;
        opened.id = child.attributes.id;
        depth_ = item_depth;
        trim_open_folders();
        if (!load(depth_)) break;
    }
    close_all();
    return completed;
}

template <typename Adapter>
bool TreeWalkCore<Adapter>::load(std::size_t depth) {
    Level& level = levels_[depth];
    level.children.clear();
    level.names.clear();
    level.next = 0;
    path_.resize(level.path_length);
    name_begin_ = level.name_begin;
    ChildSink<Error> sink(level.names, level.children);
    const Error error = folders_.list(level.folder.get(), sink);
    // What was listed before the error is still walked.
    const bool keep_going = error == Error{} || emit_error(EntryKind::Directory, error, depth) != WalkControl::Stop;
    if (path_.empty() || !is_separator(path_.back())) path_.push_back(std::filesystem::path::preferred_separator);
    level.children_base = path_.size();
    return keep_going;
}

template <typename Adapter>
void TreeWalkCore<Adapter>::trim_open_folders() {
    if constexpr (Adapter::kOpenBudget > 0) {
        // The shallowest folders go first: the deepest are the ones about to be needed.
        for (std::size_t depth = 1; open_count_ > Adapter::kOpenBudget && depth < depth_; ++depth) {
            close_level(levels_[depth]);
        }
    }
}

template <typename Adapter>
typename TreeWalkCore<Adapter>::RawFolder TreeWalkCore<Adapter>::holder(std::size_t depth) {
    if constexpr (Adapter::kOpenBudget > 0) {
        if (!levels_[depth].folder && use_ == HolderUse::EveryItem) {
            Error ignored{};
            ensure_open(depth, ignored);
        }
    }
    return levels_[depth].folder.get();
}

template <typename Adapter>
bool TreeWalkCore<Adapter>::ensure_open(std::size_t depth, Error& error) {
    if constexpr (Adapter::kOpenBudget == 0) {
        return true;  // nothing is closed before its folder is done
    } else {
        if (levels_[depth].folder) return true;
        std::size_t anchor = depth;
        while (!levels_[anchor].folder) --anchor;  // the root level stays open while the walk runs
        RawFolder current = levels_[anchor].folder.get();
        Folder passing;  // a folder on the way that is not kept open
        for (std::size_t step = anchor + 1; step <= depth; ++step) {
            Level& level = levels_[step];
            scratch_.assign(path_, level.name_begin, level.path_length - level.name_begin);
            Folder folder = folders_.reopen(current, scratch_, level.id, error);
            if (!folder) return false;
            if (depth - step < kReopenKeep) {
                level.folder = std::move(folder);
                ++open_count_;
                current = level.folder.get();
                passing.reset();
            } else {
                passing = std::move(folder);
                current = passing.get();
            }
        }
        return true;
    }
}

}  // namespace dw::fs
