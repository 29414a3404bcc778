#include "fs/windows/tree_walker.hpp"

#include "fs/windows/entry_rules.hpp"
#include "fs/windows/handle_ops.hpp"
#include "fs/windows/system_error.hpp"

namespace dw::fs::windows_impl {

WalkItem TreeWalker::item_for(const Child& child, std::size_t depth) const {
    WalkItem item;
    item.path = NativeView(path_.data(), path_.size());
    item.name = NativeView(path_.data() + name_begin_, path_.size() - name_begin_);
    item.kind = child.kind;
    item.size = child.size;
    item.last_write = child.last_write;
    item.id = FileId{volume_, child.file_index};
    item.depth = depth;
    if (child.error != 0) item.error = error_code_of(child.error);
    return item;
}

WalkControl TreeWalker::emit_error(EntryKind kind, DWORD error, std::size_t depth) {
    Child failed{};
    failed.kind = kind;
    failed.error = error;
    return visit_(item_for(failed, depth), nullptr);
}

HANDLE TreeWalker::holder_of(std::size_t depth) const { return levels_[depth].handle.get(); }

// A folder opened for listing is checked once more by its handle: if a link or junction took the
// folder's place after it was listed, the open found the link itself, and it is refused.
UniqueHandle TreeWalker::open_folder(HANDLE parent, std::wstring_view name, DWORD& error) const {
    UniqueHandle handle = open_child(parent, name, kFolderListAccess, OpenShape::Folder, error);
    if (!handle) return handle;
    HandleAttributes attributes;
    if (!read_handle_attributes(handle.get(), attributes, error)) return {};
    if (attributes.entry.kind != EntryKind::Directory) {
        error = kErrorStoppedOnLink;
        return {};
    }
    return handle;
}

bool TreeWalker::run(HANDLE parent, std::wstring_view name, std::wstring_view display, WalkOrder order,
                     WalkPrune prune, FolderVisitor visit) {
    levels_.clear();
    visit_ = visit;
    parent_ = parent;
    volume_ = 0;
    depth_ = 0;
    path_.assign(display);
    const std::size_t last_separator = path_.find_last_of(L"\\/");
    name_begin_ = last_separator == std::wstring::npos ? 0 : last_separator + 1;
    const bool parents_first = order == WalkOrder::ParentsFirst;

    DWORD error = 0;
    UniqueHandle root = parent != nullptr
                            ? open_child(parent, name, kAttributeAccess, OpenShape::Any, error)
                            : open_path(std::filesystem::path(std::wstring(name)), kAttributeAccess,
                                        LinkMode::Itself, error);
    HandleAttributes attributes;
    if (!root || !read_handle_attributes(root.get(), attributes, error)) {
        return emit_error(EntryKind::Unknown, error, 0) != WalkControl::Stop;
    }
    root_ = Child{0, 0, attributes.entry.kind, 0, attributes.entry.size, attributes.entry.last_write,
                  attributes.entry.id.index};
    volume_ = attributes.entry.id.device;
    if (root_.kind != EntryKind::Directory) {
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
    // The same folder again, now for listing ("" names the handle's own entry).
    UniqueHandle listing = open_folder(root.get(), L"", error);
    root.reset();
    if (!listing) {
        if (emit_error(EntryKind::Directory, error, 0) == WalkControl::Stop) return false;
        return parents_first || visit_(item_for(root_, 0), parent_) != WalkControl::Stop;
    }
    levels_.emplace_back();
    levels_[0].handle = std::move(listing);
    levels_[0].path_length = path_.size();
    levels_[0].name_begin = name_begin_;
    if (!load(0)) {
        levels_.clear();
        return false;
    }

    bool completed = false;
    for (;;) {
        Level& level = levels_[depth_];
        if (level.next == level.children.size()) {
            level.handle.reset();  // closed before the folder itself is visited (removal deletes it)
            path_.resize(level.path_length);
            name_begin_ = level.name_begin;
            if (!parents_first) {
                const bool at_root = depth_ == 0;
                const Child self = at_root ? root_ : levels_[depth_ - 1].children[levels_[depth_ - 1].next - 1];
                const HANDLE holder = at_root ? parent_ : holder_of(depth_ - 1);
                if (visit_(item_for(self, depth_), holder) == WalkControl::Stop) break;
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

        if (child.kind != EntryKind::Directory) {
            if (visit_(item_for(child, item_depth), holder_of(depth_)) == WalkControl::Stop) break;
            continue;
        }
        if (parents_first) {
            const WalkControl control = visit_(item_for(child, item_depth), holder_of(depth_));
            if (control == WalkControl::Stop) break;
            if (control == WalkControl::SkipChildren) continue;
        }
        if (prune && prune(item_for(child, item_depth))) {
            if (!parents_first && visit_(item_for(child, item_depth), holder_of(depth_)) == WalkControl::Stop) break;
            continue;
        }
        const std::wstring_view child_name(levels_[depth_].names.data() + child.name_offset, child.name_length);
        UniqueHandle child_handle = open_folder(holder_of(depth_), child_name, error);
        if (!child_handle) {
            if (emit_error(EntryKind::Directory, error, item_depth) == WalkControl::Stop) break;
            if (!parents_first && visit_(item_for(child, item_depth), holder_of(depth_)) == WalkControl::Stop) break;
            continue;
        }
        if (levels_.size() <= item_depth) levels_.emplace_back();
        Level& opened = levels_[item_depth];
        opened.handle = std::move(child_handle);
        opened.path_length = path_.size();
        opened.name_begin = name_begin_;
        depth_ = item_depth;
        if (!load(depth_)) break;
    }
    levels_.clear();
    return completed;
}

bool TreeWalker::load(std::size_t depth) {
    Level& level = levels_[depth];
    level.children.clear();
    level.names.clear();
    level.next = 0;
    path_.resize(level.path_length);
    name_begin_ = level.name_begin;
    const DWORD error = reader_.read(level.handle.get(), [&](const ListedEntry& entry) {
        Child child{};
        child.name_offset = static_cast<std::uint32_t>(level.names.size());
        child.name_length = static_cast<std::uint32_t>(entry.name.size());
        level.names.insert(level.names.end(), entry.name.begin(), entry.name.end());
        level.names.push_back(L'\0');
        child.kind = windows_rules::kind_of_entry(entry.attributes, entry.tag);
        child.size = entry.size;
        child.last_write = windows_rules::file_time_from_ticks(entry.last_write_ticks);
        child.file_index = entry.file_index;
        level.children.push_back(child);
    });
    bool keep_going = true;
    if (error != 0) keep_going = emit_error(EntryKind::Directory, error, depth) != WalkControl::Stop;
    if (path_.empty() || (path_.back() != L'\\' && path_.back() != L'/')) path_.push_back(L'\\');
    level.children_base = path_.size();
    return keep_going;
}

}  // namespace dw::fs::windows_impl
