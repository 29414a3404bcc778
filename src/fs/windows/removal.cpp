// The Windows side of the removal: entries are reached through folders opened one by one as
// themselves, each refused if it is a link or junction, and deleted by a handle opened relative
// to their folder's.
#include <string>
#include <vector>

#include "fs/removal_folders.hpp"
#include "fs/windows/handle_ops.hpp"
#include "fs/windows/native_path.hpp"
#include "fs/windows/path_rules.hpp"

namespace dw::fs {

using windows_impl::HandleAttributes;
using windows_impl::OpenShape;
using windows_impl::UniqueHandle;

// Starts from the volume's root, so a path that names none (or names the root itself) fails.
bool RemovalFolders::open_parent(const std::filesystem::path& path, UniqueHandle& folder, NativeString& name) {
    auto api = windows_impl::api_path(path);
    if (!api) return false;
    const std::u16string_view full = windows_rules::trim_trailing_separators(windows_impl::as_u16(*api));
    const std::size_t root_length = windows_rules::volume_root_length(full);
    if (root_length == 0 || root_length >= full.size()) return false;
    std::vector<std::wstring> parts;
    std::size_t begin = root_length;
    while (begin <= full.size()) {
        std::size_t end = full.find(u'\\', begin);
        if (end == std::u16string_view::npos) end = full.size();
        if (end > begin) parts.push_back(windows_impl::as_wide(full.substr(begin, end - begin)));
        begin = end + 1;
    }
    if (parts.empty()) return false;
    DWORD error = 0;
    UniqueHandle current = windows_impl::open_path(std::filesystem::path(windows_impl::as_wide(full.substr(0, root_length))),
                                                   windows_impl::kFolderListAccess, windows_impl::LinkMode::Itself, error);
    for (std::size_t i = 0; current && i + 1 < parts.size(); ++i) {
        UniqueHandle next = windows_impl::open_child(current.get(), parts[i], windows_impl::kAttributeAccess,
                                                     OpenShape::Folder, error);
        HandleAttributes attributes;
        // A junction or link on the way is refused.
        if (next && (!windows_impl::read_handle_attributes(next.get(), attributes, error) ||
                     attributes.entry.kind != EntryKind::Directory)) {
            next.reset();
        }
        current = std::move(next);
    }
    if (!current) return false;
    folder = std::move(current);
    name = std::move(parts.back());
    return true;
}

bool RemovalFolders::read_entry(HANDLE folder, NativeView name, EntryAttributes& attributes) {
    DWORD error = 0;
    const UniqueHandle entry = windows_impl::open_child(folder, name, windows_impl::kAttributeAccess, OpenShape::Any, error);
    HandleAttributes read;
    if (!entry || !windows_impl::read_handle_attributes(entry.get(), read, error)) return false;
    attributes = read.entry;
    return true;
}

bool RemovalFolders::remove_entry(HANDLE folder, NativeView name, EntryKind kind) {
    const OpenShape shape = kind == EntryKind::Directory ? OpenShape::Folder
                            : kind == EntryKind::File    ? OpenShape::NonFolder
                                                         : OpenShape::Any;
    DWORD error = 0;
    const UniqueHandle entry = windows_impl::open_child(folder, name, windows_impl::kDeleteAccess, shape, error);
    HandleAttributes attributes;
    if (!entry || !windows_impl::read_handle_attributes(entry.get(), attributes, error)) return false;
    // Opened as itself: if another kind took the name since, this is not the entry that was seen.
    if (attributes.entry.kind != kind) return false;
    return windows_impl::delete_by_handle(entry.get(), attributes, error);
}

}  // namespace dw::fs
