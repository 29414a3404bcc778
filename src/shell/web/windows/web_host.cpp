#include "shell/web/web_host.hpp"

#include <windows.h>

#include <stdlib.h>

#include <iostream>
#include <string>
#include <thread>

#include "fs/utf16.hpp"
#include "fs/windows/system_error.hpp"
#include "platform/windows/windows_services.hpp"

namespace dw::web {

namespace {

class WindowsWebHost final : public WebHost {
public:
    explicit WindowsWebHost(const std::filesystem::path& executable) : platform_(executable) {}
    Services services() override { return platform_.services(nullptr); }
    const KnownFolders& folders() const override { return platform_.folders(); }
    const Environment& environment() const override { return platform_.environment(); }
    // Notifications come with the Windows front end's tray icon; the page's event is all here.
    Notifier* notifier() override { return nullptr; }

private:
    WindowsServices platform_;
};

std::atomic<bool> stop_requested{false};

// Ctrl+C, Ctrl+Break, the console window closing, logoff and shutdown all end the program the
// way SIGINT and SIGTERM do on Linux.
BOOL WINAPI on_console_event(DWORD) {
    stop_requested.store(true);
    return TRUE;
}

}  // namespace

// The installer updates every program of the Windows installation at once.
const char* const kWebPlatformKey = "windows-x86_64";

std::unique_ptr<WebHost> make_web_host(const std::filesystem::path& executable) {
    return std::make_unique<WindowsWebHost>(executable);
}

std::filesystem::path running_executable() { return current_executable(); }

void prepare_process() { SetConsoleCtrlHandler(&on_console_event, TRUE); }

std::string take_token() {
    const std::wstring name = std::filesystem::path(kTokenVariable).wstring();
    const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name.c_str(), value.data(), size));
    // Both copies: the system's, which new processes get, and the C runtime's.
    SetEnvironmentVariableW(name.c_str(), nullptr);
    _wputenv_s(name.c_str(), L"");
    return dw::fs::utf16::to_utf8(std::u16string(value.begin(), value.end()));
}

bool wait_for_end(const std::atomic<bool>& restart, const std::atomic<bool>& end) {
    while (!restart.load() && !end.load() && !stop_requested.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return restart.load() && !stop_requested.load();
}

// Windows has no exec: the program is started again as a new process (which inherits the console
// and the token through the environment) and this one ends. The token is set only now, with the
// back end shut down: nothing else is started from this process after it.
int restart_in_place(const std::filesystem::path& executable, int port, const std::string& token) {
    SetEnvironmentVariableW(std::filesystem::path(kTokenVariable).wstring().c_str(),
                            std::filesystem::path(token).wstring().c_str());
    std::wstring command_line = L"\"" + executable.wstring() + L"\" --port " + std::to_wstring(port);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(executable.wstring().c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::cerr << "dustwick-web: could not restart: " << dw::fs::windows_impl::last_error_text() << "\n";
        return 1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

}  // namespace dw::web
