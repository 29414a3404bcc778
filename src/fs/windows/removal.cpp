#include <vector>

#include "fs/windows/handle_ops.hpp"
#include "fs/windows/native_path.hpp"
#include "fs/windows/path_rules.hpp"
#include "fs/windows/tree_removal.hpp"

namespace dw::fs::windows_impl {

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

bool RemovalFolders::open_parent(const std::filesystem::path& path, UniqueHandle& folder, NativeString& name) {
    ParentFolder parent;
    DWORD error = 0;
    if (!open_parent_folder(path, parent, error)) return false;
    folder = std::move(parent.handle);
    name = std::move(parent.name);
    return true;
}

bool RemovalFolders::read_entry(HANDLE folder, NativeView name, EntryAttributes& attributes) {
    DWORD error = 0;
    const UniqueHandle entry = open_child(folder, name, kAttributeAccess, OpenShape::Any, error);
    HandleAttributes read;
    if (!entry || !read_handle_attributes(entry.get(), read, error)) return false;
    attributes = read.entry;
    return true;
}

bool RemovalFolders::remove_entry(HANDLE folder, NativeView name, EntryKind kind) {
    const OpenShape shape = kind == EntryKind::Directory ? OpenShape::Folder
                            : kind == EntryKind::File    ? OpenShape::NonFolder
                                                         : OpenShape::Any;
    DWORD error = 0;
    const UniqueHandle entry = open_child(folder, name, kDeleteAccess, shape, error);
    if (!entry) return false;
    HandleAttributes attributes;
    if (!read_handle_attributes(entry.get(), attributes, error)) return false;
    if (attributes.entry.kind != kind) return false;
    return delete_by_handle(entry.get(), attributes, error);
}

}  // namespace dw::fs::windows_impl
