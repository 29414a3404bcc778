/*
 * Runs the UI thread's Win32 message loop and lets any thread queue a std::function onto it.
 * create registers a window class and makes a hidden message-only window. post copies each job to
 * the heap and posts its pointer to that window, and window_procedure takes the job back and runs
 * it when the message is dispatched. run pumps messages until WM_QUIT and then calls end, which
 * sets ended_ under the mutex so later posts are refused, then frees the jobs still queued for the
 * window without running them.
 */
#include "shell/windows/ui_loop.hpp"

#include "fs/windows/system_error.hpp"

namespace dw::winshell {

namespace {

constexpr const wchar_t* kJobWindowClass = L"DustwickUiJobs";
constexpr UINT kJobMessage = WM_APP + 2;

using Job = std::function<void()>;

}  // namespace

Expected<std::unique_ptr<UiLoop>, std::string> UiLoop::create() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &UiLoop::window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kJobWindowClass;
    // ERROR_CLASS_ALREADY_EXISTS is accepted, so a second create in the same process reuses the
    // class the first one registered.
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return fail("the UI thread's window class could not be registered: " + fs::windows_impl::last_error_text());
    std::unique_ptr<UiLoop> loop(new UiLoop());
    // A message-only window: menus and dialogs dispatch its messages in their own loops, which
    // they would not do for messages posted to the thread.
    loop->window_ = CreateWindowExW(0, kJobWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
    if (loop->window_ == nullptr)
        return fail("the UI thread's window could not be created: " + fs::windows_impl::last_error_text());
    return loop;
}

UiLoop::~UiLoop() {
    end();
    if (window_ != nullptr) DestroyWindow(window_);
}

void UiLoop::post(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    auto* owned = new Job(std::move(job));
    // If the post fails the message never arrives, so the job is freed here. Holding the lock
    // means end cannot set ended_ between the check and the post, so a job posted just before end
    // is still reached by drop_pending_jobs.
    if (!PostMessageW(window_, kJobMessage, 0, reinterpret_cast<LPARAM>(owned))) delete owned;
}

void UiLoop::end() {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    drop_pending_jobs();
}

int UiLoop::run() {
    MSG message{};
    int code = 0;
    while (true) {
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // WM_QUIT carries the code given to PostQuitMessage in wParam. A result of -1 from
            // GetMessageW is an error and ends the loop with code 1.
            code = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1) {
            code = 1;
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    end();
    return code;
}

void UiLoop::quit(int code) { PostQuitMessage(code); }

LRESULT CALLBACK UiLoop::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kJobMessage) {
        // Ownership passes to the unique_ptr first, so the job is freed even if running it throws.
        std::unique_ptr<Job> job(reinterpret_cast<Job*>(lparam));
        if (*job) (*job)();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Jobs still queued when the loop ends are freed without running: what they would act on is
// being taken down.
void UiLoop::drop_pending_jobs() {
    if (window_ == nullptr) return;
    MSG message{};
    while (PeekMessageW(&message, window_, kJobMessage, kJobMessage, PM_REMOVE))
        delete reinterpret_cast<Job*>(message.lParam);
}

}  // namespace dw::winshell
