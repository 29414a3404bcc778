#include "shell/windows/edge_app_window.hpp"

#include <filesystem>
#include <system_error>
#include <vector>

#include "fs/utf16.hpp"
#include "fs/windows/system_error.hpp"
#include "shell/windows/edge_launch.hpp"

namespace dw::winshell {

namespace {

constexpr DWORD kPoliteCloseMs = 3000;

struct WindowSearch {
    DWORD process_id;
    std::vector<HWND> found;
};

BOOL CALLBACK collect_window(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->process_id && GetWindow(window, GW_OWNER) == nullptr && IsWindowVisible(window))
        search->found.push_back(window);
    return TRUE;
}

// The visible top-level windows of a process: Edge's app window among them.
std::vector<HWND> windows_of(DWORD process_id) {
    WindowSearch search{process_id, {}};
    EnumWindows(&collect_window, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring wide_of(const std::u16string& units) { return std::wstring(units.begin(), units.end()); }
std::u16string units_of(const std::wstring& wide) { return std::u16string(wide.begin(), wide.end()); }

}  // namespace

// What the wait callback reaches: it outlives neither the window nor the wait, which is
// unregistered (waiting for a running callback) before it goes.
struct EdgeAppWindow::Watch {
    EdgeAppWindow* window;
    HANDLE process;
};

EdgeAppWindow::EdgeAppWindow(std::wstring edge, std::wstring profile, Post post, std::function<void()> closed)
    : edge_(std::move(edge)), profile_(std::move(profile)), post_(std::move(post)), closed_(std::move(closed)) {}

EdgeAppWindow::~EdgeAppWindow() { close(); }

bool EdgeAppWindow::running() const { return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

void EdgeAppWindow::forget_process() {
    if (wait_ != nullptr) {
        UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
        wait_ = nullptr;
    }
    delete watch_;
    watch_ = nullptr;
    if (process_ != nullptr) CloseHandle(process_);
    process_ = nullptr;
    process_id_ = 0;
}

Expected<void, std::string> EdgeAppWindow::show(const std::string& url) {
    if (running()) {
        for (HWND window : windows_of(process_id_)) {
            if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
            SetForegroundWindow(window);
        }
        return {};
    }
    forget_process();

    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(profile_), ignored);
    std::wstring command_line =
        wide_of(edge_command_line(units_of(edge_), fs::utf16::from_utf8(url), units_of(profile_)));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(edge_.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return fail("Edge could not be started: " + fs::windows_impl::last_error_text());
    CloseHandle(process.hThread);
    process_ = process.hProcess;
    process_id_ = process.dwProcessId;
    // The new window may take the foreground from this program, which the user just clicked.
    AllowSetForegroundWindow(process_id_);

    watch_ = new Watch{this, process_};
    auto on_end = [](void* context, BOOLEAN) {
        auto* watch = static_cast<Watch*>(context);
        EdgeAppWindow* self = watch->window;
        HANDLE ended = watch->process;
        self->post_([self, ended] {
            // Edge started again meanwhile: that is another window, still open.
            if (self->process_ != ended) return;
            self->forget_process();
            if (self->closed_) self->closed_();
        });
    };
    if (!RegisterWaitForSingleObject(&wait_, process_, on_end, watch_, INFINITE, WT_EXECUTEONLYONCE)) wait_ = nullptr;
    return {};
}

void EdgeAppWindow::close() {
    if (running()) {
        // Asked first, as the close button would, so Edge keeps its profile tidy; ended if it
        // does not go in time.
        for (HWND window : windows_of(process_id_)) PostMessageW(window, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_, kPoliteCloseMs) != WAIT_OBJECT_0) TerminateProcess(process_, 0);
    }
    forget_process();
}

void* EdgeAppWindow::dialog_owner() const {
    if (!running()) return nullptr;
    auto windows = windows_of(process_id_);
    return windows.empty() ? nullptr : windows.front();
}

}  // namespace dw::winshell
