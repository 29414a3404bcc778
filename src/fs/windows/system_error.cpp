/*
 * Turns Win32 error codes into text and error_codes. system_text asks FormatMessageW for the
 * system's message, last_error_text and Win32Category both go through it, and NT statuses map to
 * Win32 errors through RtlNtStatusToDosError.
 */
#include "fs/windows/system_error.hpp"

#include <winternl.h>

#include "fs/utf16.hpp"

namespace dw::fs::windows_impl {

std::string system_text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer != nullptr) {
        text = utf16::to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), length));
    }
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    // A failed lookup, or a message of only line breaks and spaces, ends up empty and becomes
    // "error N", such as "error 5" for code 5.
    return text.empty() ? "error " + std::to_string(code) : text;
}

std::string last_error_text() { return system_text(GetLastError()); }

namespace {

// std::system_category() words Windows errors itself in some library versions and not in
// others; this one always asks the system.
class Win32Category final : public std::error_category {
public:
    const char* name() const noexcept override { return "win32"; }
    std::string message(int code) const override { return system_text(static_cast<DWORD>(code)); }
};

}  // namespace

std::error_code error_code_of(DWORD code) {
    // One static category serves every code, so the error_codes it makes compare equal by
    // category.
    static const Win32Category category;
    return std::error_code(static_cast<int>(code), category);
}

DWORD win32_error_of_status(LONG status) { return RtlNtStatusToDosError(static_cast<NTSTATUS>(status)); }

}  // namespace dw::fs::windows_impl
