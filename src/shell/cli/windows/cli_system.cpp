/*
 * Windows side of the command line's platform hooks. The platform object takes its services from
 * the Windows services built for the desktop program's file in the same folder. A console handler
 * raises a shared interrupt flag. There is also a terminal check for standard error, and a prompt
 * that reads one line straight from the console. Until catch_interrupt runs, no handler is
 * installed and the flag pointer stays null.
 */
#include "shell/cli/cli_system.hpp"

#include <windows.h>

#include <io.h>

#include <cstdio>

#include "fs/path_text.hpp"
#include "platform/windows/windows_services.hpp"

namespace dw::cli {
namespace {

class WindowsCliPlatform final : public CliPlatform {
  public:
    // Launch at login (saved with the settings) starts the desktop program beside this one,
    // never the command line.
    WindowsCliPlatform() : platform_(current_executable().parent_path() / L"dustwick.exe") {}
    Services services() override { return platform_.services(nullptr); }

  private:
    WindowsServices platform_;
};

// Null until catch_interrupt sets it; the handler only stores through it, so an event that comes
// before then sets nothing.
std::atomic<bool>* interrupt_flag = nullptr;

// Ctrl+C, Ctrl+Break and the console closing stop the work the way SIGINT does on Linux.
BOOL WINAPI on_console_event(DWORD) {
    if (interrupt_flag) interrupt_flag->store(true);
    // TRUE marks the event handled, so the system's default handler, which ends the process, is
    // skipped and the work can stop on its own.
    return TRUE;
}

}  // namespace

std::unique_ptr<CliPlatform> make_cli_platform() {
    return std::make_unique<WindowsCliPlatform>();
}

void catch_interrupt(std::atomic<bool>& flag) {
    interrupt_flag = &flag;
    SetConsoleCtrlHandler(&on_console_event, TRUE);
}

bool stderr_is_terminal() {
    return _isatty(_fileno(stderr)) != 0;
}

std::optional<std::string> ask_on_terminal(const std::string& question) {
    // Opens the console itself rather than the standard streams, so the question is asked and
    // answered on the terminal even when input or output is redirected; without a console the open
    // fails and nothing is returned.
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) {
        if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
        if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
        return std::nullopt;
    }
    const std::wstring prompt = dw::fs::path_from_text(question).wstring();
    DWORD written = 0;
    WriteConsoleW(out, prompt.data(), static_cast<DWORD>(prompt.size()), &written, nullptr);
    wchar_t buffer[256];
    DWORD read = 0;
    // At most 255 characters are read; a longer answer comes back cut at that length.
    const BOOL ok = ReadConsoleW(in, buffer, 255, &read, nullptr);
    CloseHandle(in);
    CloseHandle(out);
    if (!ok || read == 0) return std::nullopt;
    // Console input ends with CR LF, which is stripped; the path round trip turns the wide text
    // into UTF-8.
    std::wstring answer(buffer, read);
    while (!answer.empty() && (answer.back() == L'\n' || answer.back() == L'\r')) answer.pop_back();
    return dw::fs::path_to_text(std::filesystem::path(answer));
}

}  // namespace dw::cli
