// The WebView2 runtime as dustwick.exe reaches it: the loader DLL beside the program, loaded at
// run time (so the program still starts, and falls back to Edge or the browser, where the DLL or
// the runtime is missing), the installed runtime's version, and a new browser environment on it.
//
// Only on the UI thread, which must be a single-threaded COM apartment with a message loop: the
// environment is reported through it.
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>

#include "WebView2.h"
#include "common/result.hpp"
#include "shell/windows/com_handlers.hpp"

namespace dw::winshell {

inline constexpr const wchar_t* kWebViewLoaderFile = L"WebView2Loader.dll";

// "the system's text (0x80070002)".
std::string hresult_text(HRESULT result);

class WebViewRuntime {
public:
    // Fails with the reason the page cannot be shown in WebView2 on this machine: the loader is
    // not beside the program or cannot be loaded, or no runtime is installed.
    static Expected<WebViewRuntime, std::string> find(const std::filesystem::path& program_folder);

    // The installed runtime's version, "131.0.2903.40".
    const std::string& version() const { return version_; }

    using EnvironmentReady = std::function<void(Expected<ComRef<ICoreWebView2Environment>, std::string>)>;
    // Starts making an environment whose browser keeps its data in `data_folder`; `ready` is
    // called later on this thread with it, or with the reason it could not be made. A failure
    // to start is returned at once, and `ready` is then never called.
    Expected<void, std::string> create_environment(const std::filesystem::path& data_folder,
                                                   EnvironmentReady ready) const;

private:
    using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                       ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
    CreateEnvironment create_ = nullptr;
    std::string version_;
};

}  // namespace dw::winshell
