/*
 * Lists a folder's direct children on Windows. The folder is opened through any links and read
 * with DirectoryReader, and each listed entry becomes a ChildEntry with name, full path, kind,
 * size and last write time. A failure partway through keeps the children already listed and
 * appends one entry that carries the folder's path and the error.
 */
#include "fs/list_children.hpp"

#include "fs/windows/directory_reader.hpp"
#include "fs/windows/entry_rules.hpp"
#include "fs/windows/handle_ops.hpp"
#include "fs/windows/system_error.hpp"

namespace dw::fs {

dw::Expected<std::vector<ChildEntry>, std::string> list_children(const std::filesystem::path& folder) {
    // The folder itself may be reached through links, so it is followed; its children are not.
    DWORD error = 0;
    windows_impl::UniqueHandle handle =
        windows_impl::open_path(folder, windows_impl::kFolderListAccess, windows_impl::LinkMode::Follow, error);
    if (!handle) return dw::fail(windows_impl::system_text(error));
    windows_impl::HandleAttributes attributes;
    if (!windows_impl::read_handle_attributes(handle.get(), attributes, error)) {
        return dw::fail(windows_impl::system_text(error));
    }
    // A path that opens but names something other than a folder fails with the message for
    // ERROR_DIRECTORY.
    if (attributes.entry.kind != EntryKind::Directory) return dw::fail(windows_impl::system_text(ERROR_DIRECTORY));
    std::vector<ChildEntry> children;
    windows_impl::DirectoryReader reader;
    error = reader.read(handle.get(), [&](const windows_impl::ListedEntry& entry) {
        ChildEntry child;
        child.name = std::filesystem::path(std::wstring(entry.name));
        // Each child's path is built from the folder path as given, not from the place a followed
        // link led to.
        child.path = folder / child.name;
        // The kind comes from the listing's own attribute bits and reparse tag, so no child is
        // opened here.
        child.attributes.kind = windows_rules::kind_of_entry(entry.attributes, entry.tag);
        child.attributes.size = entry.size;
        child.attributes.last_write = windows_rules::file_time_from_ticks(entry.last_write_ticks);
        children.push_back(std::move(child));
    });
    if (error != 0) {
        // What was listed stays; the rest is one child that could not be read.
        ChildEntry unreadable;
        unreadable.path = folder;
        unreadable.error = windows_impl::error_code_of(error);
        children.push_back(std::move(unreadable));
    }
    return children;
}

}  // namespace dw::fs
