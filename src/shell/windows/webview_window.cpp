/*
 * Builds and runs the main window that hosts the page in WebView2. create registers the class,
 * places and shows a top-level window, then asks the runtime for an environment. on_environment
 * asks for a controller, and on_controller calls set_up_view, which configures settings, registers
 * the event handlers, connects the WebChannel and navigates to the page. Each asynchronous
 * callback captures a weak pointer to self_, a shared cell holding this, which close sets to null
 * so late callbacks do nothing. Failures along that chain go to report_failure, which posts the
 * wiring's failed callback once.
 */
#include "shell/windows/webview_window.hpp"

#include <shlwapi.h>

#include <string_view>
#include <vector>

#include "fs/utf16.hpp"
#include "fs/windows/system_error.hpp"
#include "shell/assets/page_assets.hpp"
#include "shell/windows/dropped_files.hpp"
#include "shell/windows/page_address.hpp"
#include "shell/windows/view_keys.hpp"
#include "shell/windows/window_placement.hpp"

namespace dw::winshell {
namespace {

constexpr const wchar_t* kWindowClass = L"DustwickMainWindow";
constexpr const wchar_t* kTitle = L"Dustwick";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kExStyle = WS_EX_APPWINDOW;
// The page's own background, so the window is never white while the page loads.
constexpr BYTE kBackgroundRed = 0x0b, kBackgroundGreen = 0x12, kBackgroundBlue = 0x20;

#ifdef NDEBUG
// Release builds turn off the developer tools and block their keys; debug builds allow both.
constexpr bool kDeveloperKeys = false;
#else
constexpr bool kDeveloperKeys = true;
#endif

// Copies UTF-16 units into wchar_t, which holds one unit per character on Windows.
std::wstring wide_of(std::string_view utf8) {
    std::u16string units = fs::utf16::from_utf8(utf8);
    return std::wstring(units.begin(), units.end());
}

std::u16string units_of(const wchar_t* wide) {
    if (!wide) return {};
    std::wstring_view view(wide);
    return std::u16string(view.begin(), view.end());
}

// A string the view hands over (to be freed with CoTaskMemFree) as UTF-8; empty on failure.
template <typename Getter>
std::string taken_text(Getter get) {
    LPWSTR text = nullptr;
    // A failed getter or a null result gives empty text; CoTaskMemFree runs only when there is a
    // string to free.
    if (FAILED(get(&text)) || !text) return {};
    std::string utf8 = fs::utf16::to_utf8(units_of(text));
    CoTaskMemFree(text);
    return utf8;
}

// The functions below came with Windows 10; looked up, so the program still starts without them
// (and under Wine, which never takes this window).
template <typename F>
F user32_function(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

unsigned dpi_of(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // The lookup runs once per process; the static keeps the pointer, null where the function is
    // missing.
    static auto get = user32_function<GetDpiForWindowFn>("GetDpiForWindow");
    // Without GetDpiForWindow or a window, or when it returns 0, the screen's horizontal DPI is
    // used, and 96 if no screen DC can be had.
    UINT dpi = get && window ? get(window) : 0;
    if (dpi == 0) {
        HDC screen = GetDC(nullptr);
        dpi = screen ? static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX)) : 96;
        if (screen) ReleaseDC(nullptr, screen);
    }
    return dpi;
}

unsigned dpi_of(HMONITOR monitor) {
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    // Loaded only from System32, and only once; the function pointer below is likewise resolved
    // once.
    static HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    static auto get = shcore ? reinterpret_cast<GetDpiForMonitorFn>(
                                   reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                             : nullptr;
    UINT x = 0, y = 0;
    // Only the horizontal value is used. A failed call or 0 falls back to the window overload with
    // a null window, that is, the screen's DPI.
    if (get && SUCCEEDED(get(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) && x != 0) return x;
    return dpi_of(static_cast<HWND>(nullptr));
}

// Adjusting an empty rectangle yields the frame's thickness on each side. For example, a result of
// {-8, -31, 8, 8} becomes 8, 31, 8, 8 in that order. Without the DPI-aware function, the frame for
// the system DPI is used.
Frame frame_at(unsigned dpi) {
    using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static auto adjust = user32_function<AdjustForDpiFn>("AdjustWindowRectExForDpi");
    RECT rect{0, 0, 0, 0};
    if (!(adjust && adjust(&rect, kStyle, FALSE, kExStyle, dpi))) AdjustWindowRectEx(&rect, kStyle, FALSE, kExStyle);
    return {-rect.left, -rect.top, rect.right, rect.bottom};
}

bool register_window_class(WNDPROC procedure) {
    // A successful registration is remembered for the process, so the class and its brush are made
    // once. A failed one is tried again on the next call.
    static bool registered = false;
    if (registered) return true;
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The class background is the page's colour, painted before the view covers the client area.
    type.hbrBackground = CreateSolidBrush(RGB(kBackgroundRed, kBackgroundGreen, kBackgroundBlue));
    type.lpszClassName = kWindowClass;
    registered = RegisterClassExW(&type) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

Modifiers held_modifiers() {
    // The high bit of GetKeyState's result marks the key as down.
    auto down = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
    // VK_MENU is the Alt key.
    return {down(VK_CONTROL), down(VK_SHIFT), down(VK_MENU)};
}

}  // namespace

// Asks for per-monitor DPI awareness v2 where the function exists. If it is missing or the call
// fails, falls back to system-wide DPI awareness.
void become_per_monitor_dpi_aware() {
    using SetContextFn = BOOL(WINAPI*)(HANDLE);
    if (auto set = user32_function<SetContextFn>("SetProcessDpiAwarenessContext")) {
        // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, by value: older headers lack the name.
        if (set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)))) return;
    }
    SetProcessDPIAware();
}

WebViewWindow::WebViewWindow(Wiring wiring)
    : wiring_(std::move(wiring)), self_(std::make_shared<WebViewWindow*>(this)) {}

WebViewWindow::~WebViewWindow() { close(); }

Expected<std::unique_ptr<WebViewWindow>, std::string> WebViewWindow::create(const WebViewRuntime& runtime,
                                                                            const std::filesystem::path& data_folder,
                                                                            Wiring wiring) {
    // The window procedure is fixed by the first successful registration.
    if (!register_window_class(&window_procedure)) return fail(std::string("the window class could not be registered"));
    std::unique_ptr<WebViewWindow> self(new WebViewWindow(std::move(wiring)));

    // Centred on the main monitor, where the taskbar leaves room.
    HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    // The initial rectangle comes from the monitor's work area, which leaves out the taskbar, at
    // that monitor's DPI and with the frame sizes for that DPI.
    const unsigned dpi = dpi_of(monitor);
    const Rect area{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
    const Rect place = initial_window_rect(area, dpi, frame_at(dpi));

    // self.get() travels in lpCreateParams. window_procedure stores it at WM_NCCREATE, so window_
    // is already set when CreateWindowExW returns.
    HWND window = CreateWindowExW(kExStyle, kWindowClass, kTitle, kStyle, place.left, place.top,
                                  place.right - place.left, place.bottom - place.top, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), self.get());
    if (!window) {
        // WM_NCCREATE may have set window_ before creation failed; clearing it keeps close in the
        // destructor from calling DestroyWindow on that handle.
        self->window_ = nullptr;
        return fail("the window could not be made: " + fs::windows_impl::last_error_text());
    }
    // Icons are sized to the system's large and small icon metrics; a null icon is not set.
    self->big_icon_ = make_app_icon(GetSystemMetrics(SM_CXICON));
    self->small_icon_ = make_app_icon(GetSystemMetrics(SM_CXSMICON));
    if (self->big_icon_) SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(self->big_icon_.get()));
    if (self->small_icon_)
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(self->small_icon_.get()));
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SetForegroundWindow(window);

    std::weak_ptr<WebViewWindow*> weak = self->self_;
    // The callback keeps only a weak pointer, so an environment that arrives after the window has
    // closed or been destroyed is dropped.
    auto started = runtime.create_environment(data_folder, [weak](auto environment) {
        if (auto self = weak.lock(); self && *self) (*self)->on_environment(std::move(environment));
    });
    // On a failed start the window made above is destroyed along with self when it goes out of
    // scope.
    if (!started) return fail(std::move(started).error());
    return self;
}

void WebViewWindow::on_environment(Expected<ComRef<ICoreWebView2Environment>, std::string> environment) {
    if (!environment) return report_failure(environment.error());
    // The environment is kept both to make the controller and to build resource responses later.
    environment_ = std::move(*environment);
    std::weak_ptr<WebViewWindow*> weak = self_;
    auto handler = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
        [weak](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
            if (auto self = weak.lock(); self && *self) (*self)->on_controller(result, controller);
            return S_OK;
        });
    // The controller is made as a child of window_; its result arrives in on_controller through
    // the weak-pointer handler.
    const HRESULT started = environment_->CreateCoreWebView2Controller(window_, handler.get());
    if (FAILED(started)) report_failure("the WebView2 view could not be made: " + hresult_text(started));
}

void WebViewWindow::on_controller(HRESULT result, ICoreWebView2Controller* controller) {
    if (FAILED(result) || !controller)
        return report_failure("the WebView2 view could not be made: " + hresult_text(FAILED(result) ? result : E_POINTER));
    // The handler's pointer is borrowed, so AddRef precedes adopt.
    controller->AddRef();
    controller_ = ComRef<ICoreWebView2Controller>::adopt(controller);
    if (auto ready = set_up_view(); !ready) report_failure(ready.error());
}

template <typename Interface, typename Sender, typename Args>
ComRef<Interface> WebViewWindow::view_handler(const IID& iid, HRESULT (WebViewWindow::*member)(Args*)) {
    std::weak_ptr<WebViewWindow*> weak = self_;
    return make_handler<Interface>(iid, [weak, member](Sender*, Args* args) -> HRESULT {
        if (auto self = weak.lock(); self && *self && args) return ((*self)->*member)(args);
        return S_OK;
    });
}

Expected<void, std::string> WebViewWindow::set_up_view() {
    auto failed = [](const char* what, HRESULT result) {
        return fail(std::string("the WebView2 view could not be set up (") + what + "): " + hresult_text(result));
    };
    HRESULT result = controller_->get_CoreWebView2(view_.put());
    if (FAILED(result) || !view_) return failed("view", FAILED(result) ? result : E_POINTER);

    // Optional interfaces are queried, and a setting is skipped on a runtime that lacks them.
    // Alpha 255 makes the default background opaque.
    if (auto colours = query<ICoreWebView2Controller2>(controller_.get(), IID_ICoreWebView2Controller2))
        colours->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{255, kBackgroundRed, kBackgroundGreen, kBackgroundBlue});

    ComRef<ICoreWebView2Settings> settings;
    result = view_->get_Settings(settings.put());
    if (FAILED(result) || !settings) return failed("settings", FAILED(result) ? result : E_POINTER);
    // Scripts and web messages are needed for the page's channel. The browser's own dialogs,
    // context menus, status bar and host objects are turned off.
    settings->put_IsScriptEnabled(TRUE);
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_AreDefaultScriptDialogsEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    settings->put_AreDevToolsEnabled(kDeveloperKeys ? TRUE : FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreHostObjectsAllowed(FALSE);
    // The page's fields are settings, not forms worth remembering.
    if (auto forms = query<ICoreWebView2Settings4>(settings.get(), IID_ICoreWebView2Settings4)) {
        forms->put_IsPasswordAutosaveEnabled(FALSE);
        forms->put_IsGeneralAutofillEnabled(FALSE);
    }
    if (auto swipes = query<ICoreWebView2Settings6>(settings.get(), IID_ICoreWebView2Settings6))
        swipes->put_IsSwipeNavigationEnabled(FALSE);

    // The registration tokens are not kept, so the handlers are not removed one by one; close
    // tears down the controller and view instead.
    EventRegistrationToken token{};
    const std::wstring filter = wide_of(kPageRequestFilter);
    // Only requests matching kPageRequestFilter reach on_resource_requested, which answers them
    // from the built-in assets.
    result = view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    if (FAILED(result)) return failed("page requests", result);
    auto requests = view_handler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2>(
        IID_ICoreWebView2WebResourceRequestedEventHandler, &WebViewWindow::on_resource_requested);
    result = view_->add_WebResourceRequested(requests.get(), &token);
    if (FAILED(result)) return failed("page requests", result);
    auto navigation = view_handler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2>(
        IID_ICoreWebView2NavigationStartingEventHandler, &WebViewWindow::on_navigation);
    // The same handler judges top-level and frame navigations, so an iframe cannot load what the
    // page itself may not.
    if (FAILED(result = view_->add_NavigationStarting(navigation.get(), &token))) return failed("navigation", result);
    if (FAILED(result = view_->add_FrameNavigationStarting(navigation.get(), &token)))
        return failed("navigation", result);
    auto new_windows = view_handler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2>(
        IID_ICoreWebView2NewWindowRequestedEventHandler, &WebViewWindow::on_new_window);
    result = view_->add_NewWindowRequested(new_windows.get(), &token);
    if (FAILED(result)) return failed("new windows", result);
    auto messages = view_handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2>(
        IID_ICoreWebView2WebMessageReceivedEventHandler, &WebViewWindow::on_message);
    result = view_->add_WebMessageReceived(messages.get(), &token);
    if (FAILED(result)) return failed("messages", result);
    auto process_ends = view_handler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2>(
        IID_ICoreWebView2ProcessFailedEventHandler, &WebViewWindow::on_process_failed);
    result = view_->add_ProcessFailed(process_ends.get(), &token);
    if (FAILED(result)) return failed("process ends", result);
    // Accelerator keys are raised on the controller, not the view, hence the different sender
    // type.
    auto keys = view_handler<ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller>(
        IID_ICoreWebView2AcceleratorKeyPressedEventHandler, &WebViewWindow::on_key);
    result = controller_->add_AcceleratorKeyPressed(keys.get(), &token);
    if (FAILED(result)) return failed("keys", result);

    // The view's messages reach the page only once it is shown: the channel is connected first,
    // so no reply or event is lost between the page's first call and its answer.
    channel_ = std::make_unique<WebChannel>(*wiring_.bridge, *wiring_.events, wiring_.shell, wiring_.post,
                                            [this](const std::string& message) { send(message); });
    channel_->connect();
    // The view takes the client rectangle before the first navigation, so the page loads at the
    // window's size.
    fit_view();
    const std::wstring start = wide_of(kPageStart);
    if (FAILED(result = view_->Navigate(start.c_str()))) return failed("page", result);
    // Focus moves into the view only when this window is already in front.
    if (GetForegroundWindow() == window_) focus_view();
    return {};
}

void WebViewWindow::report_failure(const std::string& reason) {
    // Only the first failure is reported; failed_ stays set for the rest of the window's life.
    if (failed_) return;
    failed_ = true;
    // Told later: the program replaces this window, which must not go while its own call runs.
    if (wiring_.failed && wiring_.post) wiring_.post([failed = wiring_.failed, reason] { failed(reason); });
}

void WebViewWindow::send(const std::string& message) {
    if (!view_) return;
    // PostWebMessageAsJson takes the text as JSON, so the page receives a parsed value rather than
    // a string.
    const std::wstring json = wide_of(message);
    view_->PostWebMessageAsJson(json.c_str());
}

void WebViewWindow::fit_view() {
    if (!controller_ || !window_) return;
    RECT client{};
    GetClientRect(window_, &client);
    controller_->put_Bounds(client);
}

void WebViewWindow::focus_view() {
    if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

HRESULT WebViewWindow::on_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComRef<ICoreWebView2WebResourceRequest> request;
    // Without a request or an environment no response can be built, so the request gets no
    // response from here.
    if (FAILED(args->get_Request(request.put())) || !request || !environment_) return S_OK;
    const std::string url = taken_text([&](LPWSTR* out) { return request->get_Uri(out); });
    // page_file_for maps the URL to an asset, or to none.
    const PageFile file = page_file_for(url);
    // The view would not decode Brotli on a response the program makes: it gets the bytes.
    std::optional<std::string> bytes = file.asset ? decompress_asset(*file.asset) : std::nullopt;

    ComRef<IStream> body;
    std::wstring headers;
    // The defaults describe a 404 with no body. A found asset that decompresses switches this to
    // 200 with that asset's headers.
    int status = 404;
    const wchar_t* reason = L"Not Found";
    if (bytes) {
        body = ComRef<IStream>::adopt(
            SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes->data()), static_cast<UINT>(bytes->size())));
        headers = wide_of(page_response_headers(*file.asset));
        status = 200;
        reason = L"OK";
    } else {
        headers = L"Content-Type: text/plain; charset=utf-8\r\nCache-Control: no-store";
    }
    ComRef<ICoreWebView2WebResourceResponse> response;
    // If the response cannot be made, put_Response is not called.
    if (SUCCEEDED(environment_->CreateWebResourceResponse(body.get(), status, reason, headers.c_str(), response.put())))
        args->put_Response(response.get());
    return S_OK;
}

HRESULT WebViewWindow::on_navigation(ICoreWebView2NavigationStartingEventArgs* args) {
    const std::string url = taken_text([&](LPWSTR* out) { return args->get_Uri(out); });
    const Navigation verdict = judge_navigation(url);
    // Stay lets the navigation proceed. Any other verdict cancels it, and OpenInBrowser also hands
    // the URL to the links opener, whose result is not checked.
    if (verdict == Navigation::Stay) return S_OK;
    args->put_Cancel(TRUE);
    if (verdict == Navigation::OpenInBrowser && wiring_.links) (void)wiring_.links->open_url(url);
    return S_OK;
}

HRESULT WebViewWindow::on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) {
    // No window but this one: a link meant for a new window goes to the default browser.
    args->put_Handled(TRUE);
    const std::string url = taken_text([&](LPWSTR* out) { return args->get_Uri(out); });
    // Since no new window is supplied, the view opens none; only an OpenInBrowser verdict sends
    // the URL anywhere.
    if (judge_navigation(url) == Navigation::OpenInBrowser && wiring_.links) (void)wiring_.links->open_url(url);
    return S_OK;
}

HRESULT WebViewWindow::on_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
    if (!channel_) return S_OK;
    // Only the page's own document may call the back end.
    if (!is_page_address(taken_text([&](LPWSTR* out) { return args->get_Source(out); }))) return S_OK;

    LPWSTR json = nullptr;
    if (FAILED(args->get_WebMessageAsJson(&json)) || !json) return S_OK;
    std::u16string units = units_of(json);
    CoTaskMemFree(json);
    // UTF-8 takes at least a byte per UTF-16 unit: longer than the limit in units is too long.
    if (units.size() > kMaxWebMessageBytes) return S_OK;
    // Converting only after the check bounds the work. For example, 17,000,000 units already
    // exceed the limit of 16,777,216 bytes and are dropped unconverted.
    const std::string message = fs::utf16::to_utf8(units);

    // The page's dropped File objects, each with its place on disk.
    std::vector<std::u16string> reported;
    // Runtimes without this interface give no objects; reported then stays empty, and the channel
    // ignores a drop notice.
    if (auto more = query<ICoreWebView2WebMessageReceivedEventArgs2>(args, IID_ICoreWebView2WebMessageReceivedEventArgs2)) {
        ComRef<ICoreWebView2ObjectCollectionView> objects;
        UINT32 count = 0;
        if (SUCCEEDED(more->get_AdditionalObjects(objects.put())) && objects && SUCCEEDED(objects->get_Count(&count))) {
            for (UINT32 i = 0; i < count; ++i) {
                ComRef<IUnknown> object;
                // Objects that cannot be read or are not files are skipped, so reported may hold
                // fewer entries than count.
                if (FAILED(objects->GetValueAtIndex(i, object.put())) || !object) continue;
                auto file = query<ICoreWebView2File>(object.get(), IID_ICoreWebView2File);
                LPWSTR path = nullptr;
                if (!file || FAILED(file->get_Path(&path)) || !path) continue;
                reported.push_back(units_of(path));
                CoTaskMemFree(path);
            }
        }
    }
    channel_->receive(message, dropped_paths(reported));
    return S_OK;
}

HRESULT WebViewWindow::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
    switch (kind) {
        case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
            // The browser process ending leaves this view unusable, so it is reported as a failure
            // and the program replaces the window.
            report_failure("the WebView2 browser ended");
            break;
        case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
        case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
            // The page is gone or stuck: a new one starts at the home screen.
            if (view_) view_->Reload();
            break;
        default:
            break;
    }
    return S_OK;
}

HRESULT WebViewWindow::on_key(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    COREWEBVIEW2_KEY_EVENT_KIND kind{};
    UINT key = 0;
    if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&key))) return S_OK;
    // Plain and system key-downs (Alt held) are checked; key-ups and other kinds pass through
    // untouched.
    if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN)
        return S_OK;
    // Marking the key handled keeps it from the browser's own shortcuts.
    if (blocks_view_key(key, held_modifiers(), kDeveloperKeys)) args->put_Handled(TRUE);
    return S_OK;
}

Expected<void, std::string> WebViewWindow::show(const std::string&) {
    if (!window_) return fail(std::string("the Dustwick window is gone"));
    ShowWindow(window_, SW_SHOW);
    // SW_SHOW does not restore a minimized window, so an iconic one is restored as well.
    if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
    SetForegroundWindow(window_);
    focus_view();
    return {};
}

void WebViewWindow::hide() {
    if (window_) ShowWindow(window_, SW_HIDE);
}

void WebViewWindow::close() {
    *self_ = nullptr;
    // Disconnecting first makes queued channel jobs find the link closed, so they no longer call
    // send.
    if (channel_) channel_->disconnect();
    if (controller_) controller_->Close();
    view_.reset();
    controller_.reset();
    environment_.reset();
    if (window_) {
        // window_ is cleared before DestroyWindow, so messages sent during destruction fail the
        // match in window_procedure and go to DefWindowProcW.
        HWND window = window_;
        window_ = nullptr;
        DestroyWindow(window);
    }
    // The channel, whose send captures this, is destroyed only after the link is closed and the
    // view released.
    channel_.reset();
}

LRESULT CALLBACK WebViewWindow::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        // From here on, so the window's size limits count while it is being made.
        auto* self = static_cast<WebViewWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_ = window;
    }
    auto* self = reinterpret_cast<WebViewWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages before WM_NCCREATE, or after close has cleared window_, get default handling.
    if (!self || self->window_ != window) return DefWindowProcW(window, message, wparam, lparam);
    return self->handle(message, wparam, lparam);
}

LRESULT WebViewWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_SIZE:
            fit_view();
            return 0;
        case WM_MOVE:
        case WM_MOVING:
            // The controller is told of each move; the message then still falls through to
            // DefWindowProcW.
            if (controller_) controller_->NotifyParentWindowPositionChanged();
            break;
        case WM_SETFOCUS:
            focus_view();
            return 0;
        case WM_GETMINMAXINFO: {
            const unsigned dpi = dpi_of(window_);
            // The minimum size is recomputed at the window's current DPI and frame each time the
            // system asks, so it follows the window across monitors.
            const Size minimum = minimum_window_size(dpi, frame_at(dpi));
            auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
            limits->ptMinTrackSize = POINT{minimum.width, minimum.height};
            return 0;
        }
        case WM_DPICHANGED: {
            // The system's suggestion keeps the window's logical size on the new monitor.
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_CLOSE:
            // Asked, not done: the program hides the window or ends.
            if (wiring_.close_requested) wiring_.close_requested();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace dw::winshell
