/*
 * Loads the WebView2 loader DLL from the program's folder, resolves the two exported functions the
 * program uses and asks for the installed runtime's version. find returns a WebViewRuntime holding
 * the create function and the version text. create_environment starts an asynchronous environment
 * creation. It wraps the caller's callback in a shared slot, so the callback is called at most
 * once, and not at all when a failed start is returned.
 */
#include "shell/windows/webview_runtime.hpp"

#include <cstdio>
#include <memory>
#include <utility>
#include <system_error>

#include "fs/utf16.hpp"
#include "fs/windows/system_error.hpp"

namespace dw::winshell {
namespace {

using VersionOfRuntime = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);

std::string utf8_of(const wchar_t* wide) {
    // A null pointer gives an empty string, which find treats as no runtime.
    if (!wide) return {};
    std::wstring_view view(wide);
    return fs::utf16::to_utf8(std::u16string(view.begin(), view.end()));
}

}  // namespace

std::string hresult_text(HRESULT result) {
    char code[16];
    // The code is printed as eight uppercase hex digits after the system's text for the same
    // value.
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return fs::windows_impl::system_text(static_cast<DWORD>(result)) + " (" + code + ")";
}

Expected<WebViewRuntime, std::string> WebViewRuntime::find(const std::filesystem::path& program_folder) {
    // By its full path: the DLL search order would also look in folders other programs control.
    const std::wstring file = (program_folder / kWebViewLoaderFile).wstring();
    // LOAD_WITH_ALTERED_SEARCH_PATH makes the DLL's own dependencies resolve from its folder
    // first, since the path given is absolute.
    HMODULE loader = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!loader)
        return fail("WebView2Loader.dll could not be loaded from the program's folder: " +
                    fs::windows_impl::last_error_text());
    // The loader stays for the program's life: the view's objects run code from it.
    auto version_of = reinterpret_cast<VersionOfRuntime>(
        reinterpret_cast<void*>(GetProcAddress(loader, "GetAvailableCoreWebView2BrowserVersionString")));
    auto create = reinterpret_cast<CreateEnvironment>(
        reinterpret_cast<void*>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
    if (!version_of || !create) return fail(std::string("WebView2Loader.dll lacks the functions the program calls"));

    LPWSTR version = nullptr;
    // Passing null asks for the runtime installed on the machine rather than one in a chosen
    // folder. The returned string belongs to the caller and is freed just below with
    // CoTaskMemFree.
    const HRESULT found = version_of(nullptr, &version);
    std::string text = utf8_of(version);
    if (version) CoTaskMemFree(version);
    // A success with empty text still counts as no runtime. The HRESULT is appended only when the
    // call itself failed.
    if (FAILED(found) || text.empty())
        return fail("no WebView2 runtime is installed" + (FAILED(found) ? ": " + hresult_text(found) : std::string()));

    WebViewRuntime runtime;
    runtime.create_ = create;
    runtime.version_ = std::move(text);
    return runtime;
}

Expected<void, std::string> WebViewRuntime::create_environment(const std::filesystem::path& data_folder,
                                                               EnvironmentReady ready) const {
    std::error_code ignored;
    // Errors are ignored here; the folder is only prepared before create_ is called.
    std::filesystem::create_directories(data_folder, ignored);
    // Reported once: a start that fails at once may or may not call the handler as well.
    auto once = std::make_shared<EnvironmentReady>(std::move(ready));
    auto handler = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
        [once](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
            // std::exchange empties the slot, so a second completion, or the failed-start path
            // below, finds null and reports nothing.
            EnvironmentReady report = std::exchange(*once, nullptr);
            if (!report) return S_OK;
            if (FAILED(result) || !environment) {
                report(fail("the WebView2 environment could not be made: " +
                            hresult_text(FAILED(result) ? result : E_POINTER)));
            } else {
                // The handler's pointer is borrowed, so AddRef comes before adopt to give the
                // ComRef its own reference.
                environment->AddRef();
                report(ComRef<ICoreWebView2Environment>::adopt(environment));
            }
            return S_OK;
        });
    const std::wstring folder = data_folder.wstring();
    const HRESULT started = create_(nullptr, folder.c_str(), nullptr, handler.get());
    if (FAILED(started)) {
        // If the handler already ran during the failed start, its report stands and no error is
        // returned as well. Otherwise the slot is cleared, so a late handler call stays silent.
        if (!*once) return {};  // the handler has told already
        *once = nullptr;
        return fail("the WebView2 environment could not be made: " + hresult_text(started));
    }
    return {};
}

}  // namespace dw::winshell
