// Listing an open folder handle in large batches (GetFileInformationByHandleEx with
// FileFullDirectoryInfo): one call returns many entries with their attribute bits, size,
// last-write time and, for reparse points, the tag, so no entry needs opening to be classified.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "fs/function_ref.hpp"

namespace dw::fs::windows_impl {

struct ListedEntry {
    std::wstring_view name;      // valid only during the callback
    std::uint32_t attributes = 0;
    std::uint32_t tag = 0;       // the reparse tag when the reparse-point bit is set, else 0
    std::uint64_t size = 0;
    std::int64_t last_write_ticks = 0;  // 100 ns ticks since 1601
};

class DirectoryReader {
public:
    DirectoryReader();

    // Calls `entry` for each entry of the folder except "." and "..", from the start of the
    // listing. Returns 0, or the Win32 error that ended the listing early.
    DWORD read(HANDLE folder, FunctionRef<void(const ListedEntry&)> entry);

private:
    std::unique_ptr<unsigned char[]> buffer_;
};

}  // namespace dw::fs::windows_impl
