// Listing an open folder handle in large batches (GetFileInformationByHandleEx with
// FileIdBothDirectoryInfo): one call returns many entries with their attribute bits, size,
// last-write time, file index and, for reparse points, the tag, so no entry needs opening to be
// classified or told apart from a file put in its place later.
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
    std::uint64_t allocated = 0;        // the clusters the entry takes
    std::int64_t last_write_ticks = 0;  // 100 ns ticks since 1601
    std::uint64_t file_index = 0;       // 0 where the file system lists no file indexes
};

class DirectoryReader {
public:
    DirectoryReader();

    // Calls `entry` for each entry of the folder except "." and "..", from the start of the
    // listing. Returns 0, or the Win32 error that ended the listing early.
    DWORD read(HANDLE folder, FunctionRef<void(const ListedEntry&)> entry);

private:
    std::unique_ptr<unsigned char[]> buffer_;
    bool with_ids_ = true;  // false once a file system refused listings with file indexes
};

}  // namespace dw::fs::windows_impl
