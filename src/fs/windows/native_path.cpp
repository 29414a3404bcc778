/*
 * Turns a path into the absolute text Win32 calls take: full_path resolves it with
 * GetFullPathNameW, and api_path puts that result in the extended-length form.
 */
#include "fs/windows/native_path.hpp"

#include <vector>

#include "fs/windows/path_rules.hpp"

namespace dw::fs::windows_impl {

dw::Expected<std::wstring, DWORD> full_path(const std::filesystem::path& path) {
    const std::wstring& given = path.native();
    if (given.empty()) return dw::fail(static_cast<DWORD>(ERROR_INVALID_NAME));
    // An extended-length path is taken as it is: the system does not normalise it either.
    if (windows_rules::has_extended_prefix(as_u16(given))) return given;
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetFullPathNameW(given.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (length == 0) return dw::fail(GetLastError());
        // GetFullPathNameW returns the copied length without the terminator when it fits, or else
        // the size needed with the terminator, so length < size means success and resize(length)
        // leaves room for the retry.
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        buffer.resize(length);
    }
}

dw::Expected<std::wstring, DWORD> api_path(const std::filesystem::path& path) {
    auto full = full_path(path);
    if (!full) return full;
    return as_wide(windows_rules::extended_length_form(as_u16(*full)));
}

}  // namespace dw::fs::windows_impl
