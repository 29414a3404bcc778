#include "fs/removal.hpp"

#include "fs/windows/entry_rules.hpp"
#include "fs/windows/handle_ops.hpp"
#include "fs/windows/native_path.hpp"
#include "fs/windows/path_rules.hpp"
#include "fs/windows/tree_removal.hpp"
#include "fs/windows/tree_walker.hpp"

#include <vector>

namespace dw::fs {

namespace windows_impl {

namespace {

// Opens the entry `name` of `folder` as itself for deletion and deletes it, but only while it is
// still of the kind the caller saw: an entry swapped for another kind since is left alone.
bool delete_child(HANDLE folder, std::wstring_view name, EntryKind expected, DWORD& error) {
    const OpenShape shape = expected == EntryKind::Directory ? OpenShape::Folder
                            : expected == EntryKind::File    ? OpenShape::NonFolder
                                                             : OpenShape::Any;
    UniqueHandle entry = open_child(folder, name, kDeleteAccess, shape, error);
    if (!entry) return false;
    HandleAttributes attributes;
    if (!read_handle_attributes(entry.get(), attributes, error)) return false;
    if (attributes.entry.kind != expected) {
        error = kErrorStoppedOnLink;
        return false;
    }
    return delete_by_handle(entry.get(), attributes, error);
}

}  // namespace

bool open_parent_folder(const std::filesystem::path& path, ParentFolder& parent, DWORD& error) {
    auto api = api_path(path);
    if (!api) {
        error = api.error();
        return false;
    }
    const std::u16string_view full = windows_rules::trim_trailing_separators(as_u16(*api));
    const std::size_t root_length = windows_rules::volume_root_length(full);
    if (root_length == 0 || root_length >= full.size()) {
        error = ERROR_INVALID_NAME;  // no volume root to start from, or the root itself
        return false;
    }
    std::vector<std::wstring> parts;
    std::size_t begin = root_length;
    while (begin <= full.size()) {
        std::size_t end = full.find(u'\\', begin);
        if (end == std::u16string_view::npos) end = full.size();
        if (end > begin) parts.push_back(as_wide(full.substr(begin, end - begin)));
        begin = end + 1;
    }
    if (parts.empty()) {
        error = ERROR_INVALID_NAME;
        return false;
    }
    const std::wstring root(as_wide(full.substr(0, root_length)));
    UniqueHandle folder = open_path(std::filesystem::path(root), kFolderListAccess, LinkMode::Itself, error);
    for (std::size_t i = 0; folder && i + 1 < parts.size(); ++i) {
        UniqueHandle next = open_child(folder.get(), parts[i], kAttributeAccess, OpenShape::Folder, error);
        HandleAttributes attributes;
        if (next && !read_handle_attributes(next.get(), attributes, error)) {
            next.reset();
        } else if (next && attributes.entry.kind != EntryKind::Directory) {
            error = kErrorStoppedOnLink;  // a junction or link on the way
            next.reset();
        }
        folder = std::move(next);
    }
    if (!folder) return false;
    parent.handle = std::move(folder);
    parent.name = parts.back();
    return true;
}

RemovalOutcome remove_tree_at(HANDLE parent, std::wstring_view name, std::wstring_view display,
                              FunctionRef<void(const WalkItem&)> before_descend) {
    RemovalOutcome outcome;
    bool failed = false;
    TreeWalker walker;
    walker.run(
        parent, name, display, WalkOrder::ContentsFirst,
        [&](const WalkItem& item) {
            if (before_descend) before_descend(item);
            return false;
        },
        [&](const WalkItem& item, HANDLE folder) {
            DWORD error = 0;
            if (item.is_error() || folder == nullptr) {
                failed = true;
                return WalkControl::Continue;
            }
            if (item.depth == 0) {
                // The root was checked to be a folder; anything else here was swapped in.
                if (item.kind != EntryKind::Directory || !delete_child(folder, name, EntryKind::Directory, error)) {
                    failed = true;
                }
                return WalkControl::Continue;
            }
            if (!delete_child(folder, item.name, item.kind, error)) {
                failed = true;
            } else if (item.kind == EntryKind::File) {
                outcome.freed_bytes += item.size;
            }
            return WalkControl::Continue;
        });
    outcome.removed = !failed;
    return outcome;
}

}  // namespace windows_impl

namespace {

enum class Expect { AnyKind, NonFolder, Folder };

RemovalOutcome remove_checked(const std::filesystem::path& path, Expect expect) {
    windows_impl::ParentFolder parent;
    DWORD error = 0;
    if (!windows_impl::open_parent_folder(path, parent, error)) return {};
    windows_impl::UniqueHandle entry =
        windows_impl::open_child(parent.handle.get(), parent.name, windows_impl::kAttributeAccess,
                                 windows_impl::OpenShape::Any, error);
    windows_impl::HandleAttributes attributes;
    if (!entry || !windows_impl::read_handle_attributes(entry.get(), attributes, error)) return {};
    entry.reset();
    const bool folder = attributes.entry.kind == EntryKind::Directory;
    if ((expect == Expect::Folder && !folder) || (expect == Expect::NonFolder && folder)) return {};
    if (!folder) {
        if (!windows_impl::delete_child(parent.handle.get(), parent.name, attributes.entry.kind, error)) return {};
        // A link frees nothing of what it points to.
        return {true, attributes.entry.kind == EntryKind::Link ? 0 : attributes.entry.size};
    }
    return windows_impl::remove_tree_at(parent.handle.get(), parent.name, path.native(), {});
}

}  // namespace

RemovalOutcome remove_permanently(const std::filesystem::path& path) { return remove_checked(path, Expect::AnyKind); }

RemovalOutcome remove_file(const std::filesystem::path& path) { return remove_checked(path, Expect::NonFolder); }

RemovalOutcome remove_tree_permanently(const std::filesystem::path& path) {
    return remove_checked(path, Expect::Folder);
}

std::uint64_t measure_tree(const std::filesystem::path& path) {
    std::uint64_t total = 0;
    walk_tree(path, WalkOrder::ParentsFirst, [&](const WalkItem& item) {
        if (!item.is_error() && item.kind == EntryKind::File) total += item.size;
        return WalkControl::Continue;
    });
    return total;
}

// Each removal walks from the root again, as remove_permanently does; the folder is not kept open
// between entries on Windows.
struct RemovalBatch::OpenFolder {};

RemovalBatch::RemovalBatch() = default;
RemovalBatch::~RemovalBatch() = default;

RemovalOutcome RemovalBatch::remove(const std::filesystem::path& path) { return remove_permanently(path); }

}  // namespace dw::fs
