/*
 * Windows side of the test helpers, built on Win32 calls. It makes a randomly named temporary root
 * and clears the read-only attribute before cleanup. It sets last-write times through a file
 * handle and detects Wine.
 */
#include <windows.h>

#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "fs/windows/handle.hpp"
#include "fs/windows/entry_rules.hpp"
#include "testing/temp_tree.hpp"
#include "testing/temp_tree_system.hpp"

namespace dw::testing {

std::filesystem::path make_temp_root() {
    // Up to 16 random names are tried; only a name collision retries, and any other error stops
    // the loop and throws at once.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::random_device random;
        auto root = std::filesystem::temp_directory_path() / ("dustwick-test-" + std::to_string(random()));
        if (CreateDirectoryW(root.c_str(), nullptr)) return root;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    // After 16 collisions the thrown code is the last attempt's ERROR_ALREADY_EXISTS.
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateDirectoryW");
}

// Read-only files and folders are what tests make; the bit is all there is to undo.
void relax_permissions(const std::filesystem::directory_entry& entry) {
    const DWORD attributes = GetFileAttributesW(entry.path().c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetFileAttributesW(entry.path().c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    }
}

void set_last_write(const std::filesystem::path& path, std::int64_t nanos) {
    // Write-attribute access is enough for SetFileTime; backup semantics lets folders open, and
    // reparse-point opening stamps a link itself rather than its target.
    dw::fs::windows_impl::UniqueHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                        OPEN_EXISTING,
                                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateFileW");
    const std::int64_t ticks = dw::fs::windows_rules::ticks_from_file_time(nanos);
    FILETIME time;
    // FILETIME holds the 64-bit tick count as two 32-bit halves, low then high.
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFF);
    time.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
    // Null creation and access times leave those two times untouched.
    if (!SetFileTime(file.get(), nullptr, nullptr, &time)) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "SetFileTime");
    }
}

// Windows has no root in the Linux sense; tests that need a user without rights are Linux-only.
bool running_as_root() { return false; }

// Wine's ntdll names its version; Windows' has no such export.
bool running_under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace dw::testing
