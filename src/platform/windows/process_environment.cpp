#include <windows.h>

#include <vector>

#include "fs/utf16.hpp"
#include "platform/environment.hpp"

namespace dw {

// The variable as the system keeps it (UTF-16), in UTF-8; the C library's getenv would give it in
// the legacy code page and lose what that cannot spell.
std::optional<std::string> ProcessEnvironment::get(std::string_view name) const {
    const std::u16string wide_name = dw::fs::utf16::from_utf8(name);
    const auto* key = reinterpret_cast<const wchar_t*>(wide_name.c_str());
    std::vector<wchar_t> buffer(256);
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(key, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();  // set and empty
        }
        if (length < buffer.size()) {
            return dw::fs::utf16::to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer.data()), length));
        }
        buffer.resize(length);
    }
}

// The system's own expansion: variable names compare without regard to case there, and the
// values are the UTF-16 ones.
std::string ProcessEnvironment::expand(std::string_view text) const {
    const std::u16string wide_text = dw::fs::utf16::from_utf8(text);
    // The system call takes at most 32K characters each way; past that it cuts the text short,
    // and the rule over the variables gives what it would have given.
    constexpr std::size_t kSystemLimit = 32767;
    if (wide_text.size() >= kSystemLimit) return Environment::expand(text);
    const auto* source = reinterpret_cast<const wchar_t*>(wide_text.c_str());
    std::vector<wchar_t> buffer(wide_text.size() + 256);
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The count includes the terminating NUL; a larger count than the buffer asks for more room.
        const DWORD needed = ExpandEnvironmentStringsW(source, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (needed == 0) break;
        if (needed > kSystemLimit) break;
        if (needed <= buffer.size()) {
            return dw::fs::utf16::to_utf8(
                std::u16string_view(reinterpret_cast<const char16_t*>(buffer.data()), needed - 1));
        }
        buffer.resize(needed);
    }
    // The system could not expand it: the rule over the variables gives the same result.
    return Environment::expand(text);
}

}  // namespace dw
