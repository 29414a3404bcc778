#include "duplicates/windows/file_access.hpp"

#include <windows.h>

#include "fs/windows/handle_ops.hpp"
#include "fs/windows/system_error.hpp"

namespace dw::engine {

namespace win = dw::fs::windows_impl;
using win::UniqueHandle;

std::int64_t read_some_from_system(std::intptr_t file, std::uint64_t offset, unsigned char* buffer,
                                   std::size_t size) {
    // ReadFile takes a 32-bit count; a shorter read is what callers are ready for anyway.
    const DWORD asked = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (ReadFile(reinterpret_cast<HANDLE>(file), buffer, asked, &got, &at)) return got;
    // A read at an offset on a synchronous handle tells the end as an error.
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

dw::Expected<WindowsFileAccess, std::string> WindowsFileAccess::open_root(const std::filesystem::path& root,
                                                                          ReadSome read_some) {
    DWORD error = 0;
    UniqueHandle handle = win::open_path(root, win::kFolderListAccess, win::LinkMode::Follow, error);
    if (!handle) return dw::fail(win::system_text(error));
    return WindowsFileAccess(std::move(handle), read_some);
}

// The open takes a reparse point as itself (FILE_OPEN_REPARSE_POINT), so a link put at the file's
// name opens as a link, which the staging refuses. Both stages read front to back, so both ask
// the system to read ahead.
UniqueHandle WindowsFileAccess::open(const wchar_t* path, Extent) const {
    DWORD error = 0;
    return win::open_child(root_.get(), path, GENERIC_READ, win::OpenShape::NonFolder, error,
                           win::ReadPattern::Sequential);
}

// The volume, file index, length and write time (GetFileInformationByHandle) of what opened.
bool WindowsFileAccess::identify(const File& file, dw::fs::EntryAttributes& opened) const {
    DWORD error = 0;
    win::HandleAttributes attributes;
    if (!win::read_handle_attributes(file.get(), attributes, error)) return false;
    opened = attributes.entry;
    return true;
}

}  // namespace dw::engine
