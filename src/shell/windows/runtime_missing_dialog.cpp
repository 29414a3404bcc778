/*
 * Shows the error dialog for a missing WebView2 runtime as a task dialog whose link, when clicked,
 * goes to the given LinkOpener, and falls back to a plain message box with the address written
 * out. A CommonControls6 object activates the manifest named by kCommonControlsManifest and loads
 * comctl32 under it, so the task dialog comes from version 6 of the common controls. That object
 * must stay alive while the dialog runs, and it undoes its steps in reverse when it goes.
 */
#include "shell/windows/runtime_missing_dialog.hpp"

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "fs/utf16.hpp"

namespace dw::winshell {
namespace {

constexpr const wchar_t* kDownloadPage = L"https://developer.microsoft.com/microsoft-edge/webview2/";

using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Called by the task dialog with `data` set to the LinkOpener passed as lpCallbackData. For a
// clicked link, `lparam` holds the link's href as a wide string, which is passed on as UTF-8. The
// opener's result is dropped.
HRESULT CALLBACK on_dialog_event(HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR data) {
    if (notification == TDN_HYPERLINK_CLICKED && lparam) {
        std::wstring_view link(reinterpret_cast<const wchar_t*>(lparam));
        (void)reinterpret_cast<LinkOpener*>(data)->open_url(fs::utf16::to_utf8(std::u16string(link.begin(), link.end())));
    }
    return S_OK;
}

// The common controls of version 6 for as long as it lives; everywhere else the program keeps
// the system's default ones, which the folder dialog and the tray's menu are drawn with.
class CommonControls6 {
public:
    CommonControls6() {
        ACTCTXW context{};
        context.cbSize = sizeof context;
        context.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
        context.hModule = GetModuleHandleW(nullptr);
        context.lpResourceName = MAKEINTRESOURCEW(kCommonControlsManifest);
        handle_ = CreateActCtxW(&context);
        // A failed activation leaves cookie_ at 0, which tells the destructor there is nothing to
        // deactivate.
        if (handle_ != INVALID_HANDLE_VALUE && !ActivateActCtx(handle_, &cookie_)) cookie_ = 0;
        // Loaded after the context is active, so the library loaded is the version the manifest
        // asks for.
        library_ = LoadLibraryW(L"comctl32.dll");
    }
    // Undoes the constructor's steps in reverse order, each only if it succeeded.
    ~CommonControls6() {
        if (library_) FreeLibrary(library_);
        if (cookie_) DeactivateActCtx(0, cookie_);
        if (handle_ != INVALID_HANDLE_VALUE) ReleaseActCtx(handle_);
    }
    TaskDialogIndirectFn task_dialog() const {
        if (!library_) return nullptr;
        return reinterpret_cast<TaskDialogIndirectFn>(
            reinterpret_cast<void*>(GetProcAddress(library_, "TaskDialogIndirect")));
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    ULONG_PTR cookie_ = 0;
    HMODULE library_ = nullptr;
};

}  // namespace

void show_runtime_missing_dialog(LinkOpener& links) {
    const std::wstring page(kDownloadPage);
    const std::wstring text =
        L"Could not find the WebView2 Runtime. Dustwick shows its window with it. Please install it from "
        L"<a href=\"" + page + L"\">its download page</a>, then start Dustwick again.\n\n"
        L"If the runtime is installed already, it may be installed for another user account only.";

    CommonControls6 controls;
    // A null function (no library or no export) and a failing call both fall through to the
    // message box.
    if (TaskDialogIndirectFn task_dialog = controls.task_dialog()) {
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof config;
        config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
        config.dwCommonButtons = TDCBF_OK_BUTTON;
        config.pszWindowTitle = L"Error";
        config.pszMainIcon = TD_ERROR_ICON;
        config.pszContent = text.c_str();
        config.pfCallback = &on_dialog_event;
        config.lpCallbackData = reinterpret_cast<LONG_PTR>(&links);
        if (SUCCEEDED(task_dialog(&config, nullptr, nullptr, nullptr))) return;
    }
    // Without the task dialog the address is written out, to be typed in.
    const std::wstring plain =
        L"Could not find the WebView2 Runtime. Dustwick shows its window with it. Please install it from its "
        L"download page, " + page + L", then start Dustwick again.\n\n"
        L"If the runtime is installed already, it may be installed for another user account only.";
    MessageBoxW(nullptr, plain.c_str(), L"Error", MB_OK | MB_ICONERROR);
}

}  // namespace dw::winshell
