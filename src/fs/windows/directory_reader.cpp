#include "fs/windows/directory_reader.hpp"


namespace dw::fs::windows_impl {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

bool is_dot_or_dot_dot(std::wstring_view name) { return name == L"." || name == L".."; }

bool refuses_listing_class(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
           error == ERROR_INVALID_LEVEL;
}

// Both records keep these fields under the same names; only the ids record has FileId.
template <typename Info>
ListedEntry listed_common(const Info& info) {
    ListedEntry listed;
    listed.name = std::wstring_view(info.FileName, info.FileNameLength / sizeof(wchar_t));
    listed.attributes = info.FileAttributes;
    // For a reparse point the listing puts the tag where extended-attribute sizes go.
    listed.tag = (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? info.EaSize : 0;
    listed.size = static_cast<std::uint64_t>(info.EndOfFile.QuadPart);
    listed.allocated = static_cast<std::uint64_t>(info.AllocationSize.QuadPart);
    listed.last_write_ticks = info.LastWriteTime.QuadPart;
    return listed;
}

ListedEntry listed_from(const FILE_FULL_DIR_INFO& info) { return listed_common(info); }

ListedEntry listed_from(const FILE_ID_BOTH_DIR_INFO& info) {
    ListedEntry listed = listed_common(info);
    listed.file_index = static_cast<std::uint64_t>(info.FileId.QuadPart);
    return listed;
}

}  // namespace

DirectoryReader::DirectoryReader() : buffer_(new unsigned char[kBufferSize]) {}

DWORD DirectoryReader::read(HANDLE folder, FunctionRef<void(const ListedEntry&)> entry) {
    bool first = true;
    for (;;) {
        const FILE_INFO_BY_HANDLE_CLASS kind = with_ids_ ? (first ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo)
                                                         : (first ? FileFullDirectoryRestartInfo : FileFullDirectoryInfo);
        if (!GetFileInformationByHandleEx(folder, kind, buffer_.get(), kBufferSize)) {
            const DWORD error = GetLastError();
            // Some network and third-party file systems list no file indexes; their entries are
            // listed without one rather than not at all.
            if (first && with_ids_ && refuses_listing_class(error)) {
                with_ids_ = false;
                continue;
            }
            return error == ERROR_NO_MORE_FILES ? 0 : error;
        }
        first = false;
        std::size_t offset = 0;
        for (;;) {
            const unsigned char* at = buffer_.get() + offset;
            const ListedEntry listed = with_ids_ ? listed_from(*reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at))
                                                 : listed_from(*reinterpret_cast<const FILE_FULL_DIR_INFO*>(at));
            if (!is_dot_or_dot_dot(listed.name)) entry(listed);
            const DWORD next = *reinterpret_cast<const DWORD*>(at);  // NextEntryOffset opens both records
            if (next == 0) break;
            offset += next;
        }
    }
}

}  // namespace dw::fs::windows_impl
