/*
 * Writes content to a newly created temporary file, flushes it to disk, then renames it over the
 * target in one replacing step, so the target holds either the old content or the whole new
 * content. A failure before the rename deletes the temporary file and returns the system's message
 * for the error.
 */
#include "platform/atomic_file.hpp"

#include <windows.h>

#include "fs/windows/handle.hpp"
#include "fs/windows/native_path.hpp"
#include "fs/windows/system_error.hpp"

namespace dw {

using dw::fs::windows_impl::system_text;

Expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view content) {
    auto target_path = dw::fs::windows_impl::api_path(target);
    if (!target_path) return fail(system_text(target_path.error()));
    const std::wstring temp = atomic_temp_path(std::filesystem::path(*target_path)).wstring();

    dw::fs::windows_impl::UniqueHandle file(
        CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return fail(dw::fs::windows_impl::last_error_text());
    auto give_up = [&](DWORD error) {
        file.reset();
        DeleteFileW(temp.c_str());
        return fail(system_text(error));
    };
    std::string_view left = content;
    while (!left.empty()) {
        // Each write is capped at 1 GiB (2^30 bytes) so the size fits a DWORD. WriteFile may write
        // less than asked, so the loop advances by the count it reports.
        const DWORD chunk = left.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left.size());
        DWORD written = 0;
        if (!WriteFile(file.get(), left.data(), chunk, &written, nullptr)) return give_up(GetLastError());
        left.remove_prefix(written);
    }
    if (!FlushFileBuffers(file.get())) return give_up(GetLastError());
    file.reset();
    // Replaces the old file in one step; written through so the rename itself reaches the disk.
    if (!MoveFileExW(temp.c_str(), target_path->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileW(temp.c_str());
        return fail(system_text(error));
    }
    return {};
}

}  // namespace dw
