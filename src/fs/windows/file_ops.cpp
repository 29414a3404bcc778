/*
 * Implements the Windows side of the layer's plain file operations: reading attributes, moves that
 * replace their target, deleting a file, removing an empty folder, and reading a small file whole.
 * Each operation turns its path into the extended-length form or into an open handle from the
 * handle helpers. Every Win32 failure becomes the system's message text through system_failure, so
 * callers only ever see strings.
 */
#include "fs/file_ops.hpp"

#include "fs/windows/handle_ops.hpp"
#include "fs/windows/native_path.hpp"
#include "fs/windows/system_error.hpp"

namespace dw::fs {

namespace {

// Wraps the system's message for a Win32 error code in the failure type that every function here
// returns.
dw::Unexpected<std::string> system_failure(DWORD error) { return dw::fail(windows_impl::system_text(error)); }

}  // namespace

// Follows links, so the attributes describe the final target; they are read through an opened
// handle, not from a directory listing.
dw::Expected<EntryAttributes, std::string> read_attributes_following(const std::filesystem::path& path) {
    auto attributes = windows_impl::attributes_of_path(path, windows_impl::LinkMode::Follow);
    if (!attributes) return system_failure(attributes.error());
    return attributes->entry;
}

dw::Expected<void, std::string> move_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    auto source = windows_impl::api_path(from);
    if (!source) return system_failure(source.error());
    auto target = windows_impl::api_path(to);
    if (!target) return system_failure(target.error());
    // No MOVEFILE_COPY_ALLOWED: a move stays a rename on one volume, as on Linux.
    if (!MoveFileExW(source->c_str(), target->c_str(), MOVEFILE_REPLACE_EXISTING)) return system_failure(GetLastError());
    return {};
}

dw::Expected<void, std::string> delete_file(const std::filesystem::path& path) {
    // Looks at the entry itself and not at a link's target, so a link is judged by its own bits.
    auto attributes = windows_impl::attributes_of_path(path, windows_impl::LinkMode::Itself);
    if (!attributes) return system_failure(attributes.error());
    // An entry classed as Directory is refused with ERROR_ACCESS_DENIED instead of being removed;
    // folders go through remove_empty_folder.
    if (attributes->entry.kind == EntryKind::Directory) return system_failure(ERROR_ACCESS_DENIED);
    auto api = windows_impl::api_path(path);
    if (!api) return system_failure(api.error());
    // A link to a folder (or a junction) is itself a folder entry, removed as one.
    const bool folder_entry = (attributes->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The raw folder bit picks the call, because DeleteFileW refuses folder entries and
    // RemoveDirectoryW refuses files.
    if (!(folder_entry ? RemoveDirectoryW(api->c_str()) : DeleteFileW(api->c_str()))) {
        return system_failure(GetLastError());
    }
    return {};
}

dw::Expected<void, std::string> remove_empty_folder(const std::filesystem::path& path) {
    auto api = windows_impl::api_path(path);
    if (!api) return system_failure(api.error());
    // RemoveDirectoryW fails on a folder that still holds entries, so nothing inside a folder is
    // removed here.
    if (!RemoveDirectoryW(api->c_str())) return system_failure(GetLastError());
    return {};
}

// Fails for anything that is not a disk file, and with ERROR_FILE_TOO_LARGE once the content would
// pass max_bytes; with max_bytes 0, only an empty file succeeds.
dw::Expected<std::string, std::string> read_small_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
    DWORD error = 0;
    windows_impl::UniqueHandle file =
        windows_impl::open_path(path, GENERIC_READ, windows_impl::LinkMode::Follow, error);
    if (!file) return system_failure(error);
    windows_impl::HandleAttributes attributes;
    if (!windows_impl::read_handle_attributes(file.get(), attributes, error)) return system_failure(error);
    // Only files: a folder named like a startup file is not read.
    if (attributes.entry.kind != EntryKind::File || GetFileType(file.get()) != FILE_TYPE_DISK) {
        return system_failure(ERROR_INVALID_PARAMETER);
    }
    std::string content;
    // Reads 16 KiB at a time until ReadFile reports zero bytes, which means end of file on this
    // synchronous handle.
    char buffer[16384];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return system_failure(GetLastError());
        if (got == 0) break;
        // The size is checked before appending, so content never holds more than max_bytes. With
        // max_bytes 20000, a first chunk of 16384 passes, and a second chunk of 3617 bytes or more
        // fails.
        if (content.size() + got > max_bytes) return system_failure(ERROR_FILE_TOO_LARGE);
        content.append(buffer, got);
    }
    return content;
}

}  // namespace dw::fs
