// The Windows side of the walk: every folder is opened relative to its parent's handle as itself
// (never through a link or junction), checked to be a folder and not a link, and listed in
// batches by handle; entries are classified from the listing alone. The root's volume holds
// every item, since the walk enters no junction or mount point: its serial number is the device
// of every item's id.
#include "fs/walk_folders.hpp"

#include <filesystem>
#include <string>

#include "fs/windows/directory_reader.hpp"
#include "fs/windows/entry_rules.hpp"
#include "fs/windows/handle_ops.hpp"
#include "fs/windows/native_path.hpp"
#include "fs/windows/path_rules.hpp"
#include "fs/windows/system_error.hpp"

namespace dw::fs {

using windows_impl::HandleAttributes;
using windows_impl::UniqueHandle;

struct WalkFolders::State {
    UniqueHandle root;  // the root as read_root found it, until open_root opens it for listing
    std::uint64_t volume = 0;
    windows_impl::DirectoryReader reader;
};

WalkFolders::WalkFolders() : state_(std::make_unique<State>()) {}
WalkFolders::~WalkFolders() = default;

NativeView WalkFolders::trim_root(NativeView path) {
    return NativeView(path.data(), windows_rules::trim_trailing_separators(windows_impl::as_u16(path)).size());
}

std::error_code WalkFolders::error_code_of(Error error) { return windows_impl::error_code_of(error); }

bool WalkFolders::read_root(HANDLE parent, NativeView name, EntryAttributes& attributes, Error& error) {
    state_->root = parent != nullptr
                       ? windows_impl::open_child(parent, name, windows_impl::kAttributeAccess,
                                                  windows_impl::OpenShape::Any, error)
                       : windows_impl::open_path(std::filesystem::path(std::wstring(name)), windows_impl::kAttributeAccess,
                                                 windows_impl::LinkMode::Itself, error);
    HandleAttributes read;
    if (!state_->root || !windows_impl::read_handle_attributes(state_->root.get(), read, error)) return false;
    attributes = read.entry;
    state_->volume = read.entry.id.device;
    return true;
}

UniqueHandle WalkFolders::open_root(HANDLE, NativeView, Error& error) {
    // The same folder again, now for listing ("" names the handle's own entry).
    UniqueHandle listing = open_folder(state_->root.get(), L"", error);
    state_->root.reset();
    return listing;
}

// A folder opened for listing is checked once more by its handle: if a link or junction took the
// folder's place after it was listed, the open found the link itself, and it is refused.
UniqueHandle WalkFolders::open_folder(HANDLE parent, NativeView name, Error& error) {
    UniqueHandle handle =
        windows_impl::open_child(parent, name, windows_impl::kFolderListAccess, windows_impl::OpenShape::Folder, error);
    if (!handle) return handle;
    HandleAttributes attributes;
    if (!windows_impl::read_handle_attributes(handle.get(), attributes, error)) return {};
    if (attributes.entry.kind != EntryKind::Directory) {
        error = windows_impl::kErrorStoppedOnLink;
        return {};
    }
    return handle;
}

WalkFolders::Error WalkFolders::list(HANDLE folder, ChildSink<Error>& sink) {
    const std::uint64_t volume = state_->volume;
    return state_->reader.read(folder, [&](const windows_impl::ListedEntry& entry) {
        EntryAttributes& attributes = sink.add(entry.name);
        attributes.kind = windows_rules::kind_of_entry(entry.attributes, entry.tag);
        attributes.size = entry.size;
        attributes.allocated = entry.allocated;
        attributes.last_write = windows_rules::file_time_from_ticks(entry.last_write_ticks);
        attributes.id = FileId{volume, entry.file_index};
    });
}

template class TreeWalkCore<WalkFolders>;

}  // namespace dw::fs
