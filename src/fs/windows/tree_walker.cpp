#include "fs/windows/tree_walker.hpp"

#include <filesystem>
#include <string>

#include "fs/windows/entry_rules.hpp"
#include "fs/windows/handle_ops.hpp"
#include "fs/windows/native_path.hpp"
#include "fs/windows/path_rules.hpp"
#include "fs/windows/system_error.hpp"

namespace dw::fs {

namespace windows_impl {

NativeView WalkFolders::trim_root(NativeView path) {
    const std::u16string_view trimmed = windows_rules::trim_trailing_separators(as_u16(path));
    return NativeView(path.data(), trimmed.size());
}

std::error_code WalkFolders::error_code_of(Error error) { return windows_impl::error_code_of(error); }

bool WalkFolders::read_root(HANDLE parent, NativeView name, EntryAttributes& attributes, Error& error) {
    root_ = parent != nullptr ? open_child(parent, name, kAttributeAccess, OpenShape::Any, error)
                              : open_path(std::filesystem::path(std::wstring(name)), kAttributeAccess,
                                          LinkMode::Itself, error);
    HandleAttributes read;
    if (!root_ || !read_handle_attributes(root_.get(), read, error)) return false;
    attributes = read.entry;
    volume_ = read.entry.id.device;
    return true;
}

UniqueHandle WalkFolders::open_root(HANDLE, NativeView, Error& error) {
    // The same folder again, now for listing ("" names the handle's own entry).
    UniqueHandle listing = open_folder(root_.get(), L"", error);
    root_.reset();
    return listing;
}

// A folder opened for listing is checked once more by its handle: if a link or junction took the
// folder's place after it was listed, the open found the link itself, and it is refused.
UniqueHandle WalkFolders::open_folder(HANDLE parent, NativeView name, Error& error) {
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

WalkFolders::Error WalkFolders::list(HANDLE folder, ChildSink<Error>& sink) {
    return reader_.read(folder, [&](const ListedEntry& entry) {
        EntryAttributes attributes;
        attributes.kind = windows_rules::kind_of_entry(entry.attributes, entry.tag);
        attributes.size = entry.size;
        attributes.last_write = windows_rules::file_time_from_ticks(entry.last_write_ticks);
        attributes.id = FileId{volume_, entry.file_index};
        sink.add(entry.name, attributes);
    });
}

}  // namespace windows_impl

template class TreeWalkCore<windows_impl::WalkFolders>;

}  // namespace dw::fs
