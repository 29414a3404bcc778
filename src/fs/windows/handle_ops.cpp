/*
 * Opens filesystem entries as handles and reads or deletes what those handles name; paths open
 * through CreateFileW, and names under an open folder through NtCreateFile. Both openers report
 * failure as an empty UniqueHandle and write a Win32 error into the caller's variable.
 * attributes_of_path chains open_path and read_handle_attributes. Deletion first tries the
 * extended disposition and falls back to delete_classic, which clears the read-only bit around the
 * plain disposition.
 */
#include "fs/windows/handle_ops.hpp"

#include <winternl.h>

#include "fs/windows/entry_rules.hpp"
#include "fs/windows/native_path.hpp"
#include "fs/windows/system_error.hpp"

namespace dw::fs::windows_impl {

namespace {

// NtCreateFile's values, which not every SDK's winternl.h defines.
constexpr ULONG kFileOpen = 0x1;                    // FILE_OPEN
constexpr ULONG kSynchronousIo = 0x20;              // FILE_SYNCHRONOUS_IO_NONALERT
constexpr ULONG kNonDirectoryFile = 0x40;           // FILE_NON_DIRECTORY_FILE
constexpr ULONG kDirectoryFile = 0x1;               // FILE_DIRECTORY_FILE
constexpr ULONG kSequentialOnly = 0x4;              // FILE_SEQUENTIAL_ONLY
constexpr ULONG kOpenForBackupIntent = 0x4000;      // FILE_OPEN_FOR_BACKUP_INTENT
constexpr ULONG kOpenReparsePoint = 0x200000;       // FILE_OPEN_REPARSE_POINT
constexpr ULONG kCaseInsensitive = 0x40;            // OBJ_CASE_INSENSITIVE
constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);  // FileDispositionInfoEx
constexpr DWORD kDispositionDelete = 0x1;           // FILE_DISPOSITION_FLAG_DELETE
constexpr DWORD kDispositionPosix = 0x2;            // FILE_DISPOSITION_FLAG_POSIX_SEMANTICS
constexpr DWORD kDispositionIgnoreReadOnly = 0x10;  // FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE

// Every open shares read, write and delete, so these handles never block other programs from
// opening, writing or deleting the same entry.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Mirrors the one-field record of the extended disposition, which is passed with its size to
// SetFileInformationByHandle.
struct DispositionEx {
    DWORD flags;
};

// Deletion the way every Windows version knows: clear the read-only bit, set the disposition, and
// put the bit back if the deletion was refused.
bool delete_classic(HANDLE handle, const HandleAttributes& attributes, DWORD& error) {
    // The read-only bit comes from the attributes the caller already read, so the basic info is
    // fetched only when it must be changed.
    const bool read_only = (attributes.attributes & windows_rules::kAttributeReadOnly) != 0;
    FILE_BASIC_INFO basic{};
    if (read_only) {
        if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
            error = GetLastError();
            return false;
        }
        FILE_BASIC_INFO writable = basic;
        writable.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        // A FileAttributes of 0 tells SetFileInformationByHandle to leave the attributes
        // unchanged, so FILE_ATTRIBUTE_NORMAL is written when clearing read-only leaves no bit
        // set.
        if (writable.FileAttributes == 0) writable.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        if (!SetFileInformationByHandle(handle, FileBasicInfo, &writable, sizeof writable)) {
            error = GetLastError();
            return false;
        }
    }
    // Marks the entry to be deleted when its last handle closes.
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) return true;
    error = GetLastError();
    // Puts back the attributes read earlier so that a refused deletion does not leave the file
    // writable; the result of this restore is ignored, and error keeps the disposition's error.
    if (read_only) SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
    return false;
}

}  // namespace

// A failure while forming the extended-length path also returns an empty handle, with that error
// set.
UniqueHandle open_path(const std::filesystem::path& path, DWORD access, LinkMode links, DWORD& error) {
    auto api = api_path(path);
    if (!api) {
        error = api.error();
        return {};
    }
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;  // needed to open folders at all
    if (links == LinkMode::Itself) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    // UniqueHandle turns INVALID_HANDLE_VALUE into an empty handle, so the test below sees the
    // failed open.
    UniqueHandle handle(CreateFileW(api->c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!handle) error = GetLastError();
    return handle;
}

UniqueHandle open_child(HANDLE parent, std::wstring_view name, DWORD access, OpenShape shape, DWORD& error,
                        ReadPattern pattern) {
    // The name is used in place as a counted string, not copied, so it must stay alive through the
    // call; an empty name gives length 0 and opens the parent itself.
    UNICODE_STRING object_name;
    object_name.Buffer = const_cast<wchar_t*>(name.data());
    object_name.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    object_name.MaximumLength = object_name.Length;
    OBJECT_ATTRIBUTES attributes;
    // The name is looked up case-insensitively relative to parent, not resolved as a full path.
    InitializeObjectAttributes(&attributes, &object_name, kCaseInsensitive, parent, nullptr);
    // A reparse point at name is always opened as itself. Backup intent lets folders open and lets
    // the backup privilege apply.
    ULONG options = kSynchronousIo | kOpenForBackupIntent | kOpenReparsePoint;
    if (shape == OpenShape::Folder) options |= kDirectoryFile;
    if (shape == OpenShape::NonFolder) options |= kNonDirectoryFile;
    if (pattern == ReadPattern::Sequential) options |= kSequentialOnly;
    IO_STATUS_BLOCK io{};
    HANDLE opened = nullptr;
    // SYNCHRONIZE is added because the handle is opened for synchronous I/O.
    const NTSTATUS status = NtCreateFile(&opened, access | SYNCHRONIZE, &attributes, &io, nullptr, 0, kShareAll,
                                         kFileOpen, options, nullptr, 0);
    if (!NT_SUCCESS(status)) {
        // Converts the NTSTATUS into a Win32 code, so callers treat failures from both openers the
        // same way.
        error = win32_error_of_status(status);
        return {};
    }
    return UniqueHandle(opened);
}

bool read_handle_attributes(HANDLE handle, HandleAttributes& out, DWORD& error) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) {
        error = GetLastError();
        return false;
    }
    out.attributes = info.dwFileAttributes;
    out.tag = 0;
    // The reparse tag is asked for only when the reparse bit is set; otherwise it stays 0.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) {
            error = GetLastError();
            return false;
        }
        out.tag = tag.ReparseTag;
    }
    // Joins two 32-bit halves into one 64-bit value; size and file index are joined the same way.
    // For example, high 1 and low 5 give 4294967301.
    const std::int64_t ticks = (static_cast<std::int64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                               info.ftLastWriteTime.dwLowDateTime;
    out.entry.kind = windows_rules::kind_of_entry(out.attributes, out.tag);
    out.entry.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    out.entry.last_write = windows_rules::file_time_from_ticks(ticks);
    out.entry.owner_uid = 0;
    // The volume serial and the file index together form the id that the merge code compares to
    // recognize one file reached by two paths.
    out.entry.id.device = info.dwVolumeSerialNumber;
    out.entry.id.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    out.entry.links = info.nNumberOfLinks;
    return true;
}

dw::Expected<HandleAttributes, DWORD> attributes_of_path(const std::filesystem::path& path, LinkMode links) {
    DWORD error = 0;
    // The handle opens with kAttributeAccess only and closes when this function returns.
    UniqueHandle handle = open_path(path, kAttributeAccess, links, error);
    HandleAttributes attributes;
    if (!handle || !read_handle_attributes(handle.get(), attributes, error)) return dw::fail(error);
    return attributes;
}

bool delete_by_handle(HANDLE handle, const HandleAttributes& attributes, DWORD& error) {
    // One request asks for immediate POSIX-style deletion and tells the system to ignore the
    // read-only bit.
    DispositionEx disposition{kDispositionDelete | kDispositionPosix | kDispositionIgnoreReadOnly};
    if (SetFileInformationByHandle(handle, kDispositionInfoEx, &disposition, sizeof disposition)) return true;
    error = GetLastError();
    // Systems before Windows 10 1709, file systems without POSIX deletion, and Wine refuse the
    // extended form; the classic one still deletes.
    if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION) {
        return false;
    }
    return delete_classic(handle, attributes, error);
}

}  // namespace dw::fs::windows_impl
