// The system's words for a Win32 error, and NT status codes turned into Win32 errors.
#pragma once

#include <windows.h>

#include <string>
#include <system_error>

namespace dw::fs::windows_impl {

// The system's message for `code` in UTF-8, without the line break it ends with; "error N"
// when the system has none.
std::string system_text(DWORD code);

// system_text(GetLastError()).
std::string last_error_text();

// An error_code whose message() is the system's text (the walk's error items carry these).
std::error_code error_code_of(DWORD code);

// The Win32 error an NT status stands for (RtlNtStatusToDosError).
DWORD win32_error_of_status(LONG status);

}  // namespace dw::fs::windows_impl
