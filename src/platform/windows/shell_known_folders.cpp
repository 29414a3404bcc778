/*
 * Resolves the program's known folders on Windows from the shell's known-folder IDs, and finds the
 * temporary folder using the newer temp-path query when kernel32 exports it.
 */
#include "platform/windows/shell_known_folders.hpp"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

#include "fs/windows/native_path.hpp"
#include "fs/windows/path_rules.hpp"

namespace dw {

namespace {

std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &path);
    std::optional<std::filesystem::path> found;
    if (SUCCEEDED(result) && path != nullptr) found = std::filesystem::path(path);
    CoTaskMemFree(path);  // freed whether or not the call succeeded
    return found;
}

using TempPathQuery = DWORD(WINAPI*)(DWORD, LPWSTR);

// Windows 11 and recent Windows 10 updates have GetTempPath2W; Wine and older systems do not.
TempPathQuery temp_path_query() {
    // Looked up once and kept; the cast through void* converts the untyped export to the query's
    // signature.
    static const TempPathQuery query = [] {
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        FARPROC found = kernel != nullptr ? GetProcAddress(kernel, "GetTempPath2W") : nullptr;
        return found != nullptr ? reinterpret_cast<TempPathQuery>(reinterpret_cast<void*>(found)) : &GetTempPathW;
    }();
    return query;
}

}  // namespace

std::optional<std::filesystem::path> ShellKnownFolders::find(KnownFolder which) const {
    switch (which) {
        case KnownFolder::Profile: return known_folder(FOLDERID_Profile);
        case KnownFolder::RoamingAppData: return known_folder(FOLDERID_RoamingAppData);
        case KnownFolder::LocalAppData: return known_folder(FOLDERID_LocalAppData);
        case KnownFolder::Downloads: return known_folder(FOLDERID_Downloads);
        case KnownFolder::Cache:
        case KnownFolder::SharedTemp:
        case KnownFolder::CrashReports: return std::nullopt;
    }
    // Reached only for a value outside the enumerators.
    return std::nullopt;
}

std::filesystem::path ShellKnownFolders::temp_dir() const {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        // When the path fits, the query returns its length without the terminator. When it does
        // not fit, the query returns the size needed with the terminator, and the buffer grows to
        // that before the query runs again.
        const DWORD length = temp_path_query()(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return std::filesystem::path(L"C:\\Windows\\Temp");  // the query has no failure of its own
        if (length < buffer.size()) {
            const std::wstring_view text(buffer.data(), length);
            return std::filesystem::path(dw::fs::windows_impl::as_wide(
                dw::fs::windows_rules::trim_trailing_separators(dw::fs::windows_impl::as_u16(text))));
        }
        buffer.resize(length + 1);
    }
}

}  // namespace dw
