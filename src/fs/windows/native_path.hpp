// Paths as the Win32 calls of this layer take them.
//
//   as_u16, as_wide     the same UTF-16 units as the other string type (no conversion)
//   full_path           GetFullPathNameW: absolute, "." and ".." resolved, backslashes only
//   api_path            the extended-length form of the full path, so no length limit applies
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace dw::fs::windows_impl {

inline std::u16string_view as_u16(std::wstring_view text) {
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}
inline std::wstring as_wide(std::u16string_view text) {
    return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

// The absolute form of `path`; the Win32 error on failure (an empty path is invalid).
dw::Expected<std::wstring, DWORD> full_path(const std::filesystem::path& path);

// full_path in the "\\?\" form, ready for CreateFileW and friends.
dw::Expected<std::wstring, DWORD> api_path(const std::filesystem::path& path);

}  // namespace dw::fs::windows_impl
