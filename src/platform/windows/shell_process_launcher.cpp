/*
 * Finds programs on the search path, and starts programs or opens folders through the shell's
 * execute call. It converts between UTF-8 and the system's UTF-16 and turns the last system error
 * into readable text.
 */
#include "platform/windows/shell_process_launcher.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace dw {
namespace {

// A conversion that fails gives an empty string, which find_program treats as no name.
std::wstring wide_of(std::string_view text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string utf8_of(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                            nullptr);
    return out;
}

std::string last_error_message() {
    const DWORD code = GetLastError();
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // Without a system message, the code is given as its number, such as error 2. The trailing CR,
    // LF and spaces that system messages end with are trimmed.
    std::string text = length ? utf8_of(std::wstring(buffer, length)) : "error " + std::to_string(code);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// The shell's execute call, with COM set up for this thread as the shell asks.
Expected<void, std::string> shell_execute(const wchar_t* verb, const std::wstring& file, const std::wstring& parameters) {
    // S_FALSE, for a thread already set up, still counts as success and is balanced by
    // CoUninitialize. A thread in another apartment mode fails here and is left as it was; the
    // launch goes ahead either way.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = verb;
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = nullptr;
    info.nShow = SW_SHOWNORMAL;
    const BOOL ok = ShellExecuteExW(&info);
    // The message is read before CoUninitialize, which could overwrite the last error.
    std::string message = ok ? std::string() : last_error_message();
    if (SUCCEEDED(com)) CoUninitialize();
    if (!ok) return fail(std::move(message));
    return {};
}

}  // namespace

std::optional<std::filesystem::path> ShellProcessLauncher::find_program(std::string_view name) const {
    const std::wstring wanted = wide_of(name);
    if (wanted.empty()) return std::nullopt;
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        // The .exe extension is added only when the name has none. A buffer that is too small
        // gives the size needed with the terminator, and the loop retries with that size.
        const DWORD length = SearchPathW(nullptr, wanted.c_str(), L".exe", static_cast<DWORD>(buffer.size()),
                                         buffer.data(), nullptr);
        if (length == 0) return std::nullopt;
        if (length < buffer.size()) {
            std::wstring found(buffer.data(), length);
            const DWORD attributes = GetFileAttributesW(found.c_str());
            // A directory that matches the name is not a program.
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
            return std::filesystem::path(found);
        }
        buffer.resize(length);
    }
}

Expected<void, std::string> ShellProcessLauncher::start(const std::filesystem::path& program,
                                                       const std::vector<std::string>& arguments) {
    std::string joined;
    // Arguments are joined with single spaces and no quoting, so each must already carry any
    // quotes it needs: a and b c give a b c.
    for (const auto& a : arguments) {
        if (!joined.empty()) joined += ' ';
        joined += a;
    }
    return shell_execute(nullptr, program.wstring(), wide_of(joined));
}

Expected<void, std::string> ShellProcessLauncher::open_folder(const std::filesystem::path& folder) {
    // Made absolute first, since no working folder is passed to the shell.
    return shell_execute(L"explore", std::filesystem::absolute(folder).wstring(), {});
}

}  // namespace dw
