// Opening entries as handles and acting on them: what the walker, the removal and the path
// queries of the Windows layer are made of. Every open names the entry itself unless told to
// follow (FILE_FLAG_OPEN_REPARSE_POINT / FILE_OPEN_REPARSE_POINT), and children are opened
// relative to their folder's handle (NtCreateFile with a root directory), so nothing on the way
// is looked up by name again.
//
//   LinkMode                   follow a link, or open the link itself
//   open_path                  an entry by its path (CreateFileW on the extended-length form)
//   open_child                 an entry by its name relative to an open folder; "" reopens the folder
//   HandleAttributes           the layer's attributes with the raw bits and the reparse tag
//   read_handle_attributes     what an open handle names, never following it
//   attributes_of_path         the same for a path, following a link or not
//   delete_by_handle           marks the entry deleted, read-only or not
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "common/result.hpp"
#include "fs/entry.hpp"
#include "fs/windows/handle.hpp"

namespace dw::fs::windows_impl {

enum class LinkMode { Follow, Itself };

// Access for listing a folder and reading its attributes.
inline constexpr DWORD kFolderListAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
// Access for reading attributes only: granted even for files others hold open exclusively.
inline constexpr DWORD kAttributeAccess = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
// Access for deleting an entry, clearing its read-only bit first where the system needs that.
inline constexpr DWORD kDeleteAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;

// The error of an open that found a link or junction, or another kind than the one expected,
// where it must not act: ERROR_STOPPED_ON_SYMLINK, which not every SDK defines.
inline constexpr DWORD kErrorStoppedOnLink = 681;

// What kind of entry an open must find.
enum class OpenShape { Any, Folder, NonFolder };

// How the opener will read: sequential reading lets the system read ahead.
enum class ReadPattern { Any, Sequential };

// Opens `path` (folders too). On failure the handle is empty and `error` holds the Win32 error.
UniqueHandle open_path(const std::filesystem::path& path, DWORD access, LinkMode links, DWORD& error);

// Opens `name` relative to the folder `parent` without following a link at `name`. Share modes
// allow everything, so opening never stands in another program's way.
UniqueHandle open_child(HANDLE parent, std::wstring_view name, DWORD access, OpenShape shape, DWORD& error,
                        ReadPattern pattern = ReadPattern::Any);

struct HandleAttributes {
    EntryAttributes entry;
    std::uint32_t attributes = 0;  // FILE_ATTRIBUTE_* bits
    std::uint32_t tag = 0;         // the reparse tag, 0 when not a reparse point
};

// False with `error` set when the system cannot say.
bool read_handle_attributes(HANDLE handle, HandleAttributes& out, DWORD& error);

// The attributes of the entry at `path`, or of what it links to; the Win32 error on failure.
dw::Expected<HandleAttributes, DWORD> attributes_of_path(const std::filesystem::path& path, LinkMode links);

// Deletes what `handle` names (opened with kDeleteAccess): at once where the volume allows
// (POSIX semantics), otherwise when the last handle closes. A read-only file is deleted too.
// False with `error` set on failure.
bool delete_by_handle(HANDLE handle, const HandleAttributes& attributes, DWORD& error);

}  // namespace dw::fs::windows_impl
