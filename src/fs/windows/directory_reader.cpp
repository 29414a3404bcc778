#include "fs/windows/directory_reader.hpp"


namespace dw::fs::windows_impl {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

bool is_dot_or_dot_dot(std::wstring_view name) { return name == L"." || name == L".."; }

}  // namespace

DirectoryReader::DirectoryReader() : buffer_(new unsigned char[kBufferSize]) {}

DWORD DirectoryReader::read(HANDLE folder, FunctionRef<void(const ListedEntry&)> entry) {
    FILE_INFO_BY_HANDLE_CLASS kind = FileFullDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(folder, kind, buffer_.get(), kBufferSize)) {
            const DWORD error = GetLastError();
            return error == ERROR_NO_MORE_FILES ? 0 : error;
        }
        kind = FileFullDirectoryInfo;
        std::size_t offset = 0;
        for (;;) {
            const auto* info = reinterpret_cast<const FILE_FULL_DIR_INFO*>(buffer_.get() + offset);
            const std::wstring_view name(info->FileName, info->FileNameLength / sizeof(wchar_t));
            if (!is_dot_or_dot_dot(name)) {
                ListedEntry listed;
                listed.name = name;
                listed.attributes = info->FileAttributes;
                // For a reparse point the listing puts the tag where extended-attribute sizes go.
                listed.tag = (info->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? info->EaSize : 0;
                listed.size = static_cast<std::uint64_t>(info->EndOfFile.QuadPart);
                listed.last_write_ticks = info->LastWriteTime.QuadPart;
                entry(listed);
            }
            if (info->NextEntryOffset == 0) break;
            offset += info->NextEntryOffset;
        }
    }
}

}  // namespace dw::fs::windows_impl
