// dustwick.exe: the Windows front end. The page shows in the program's own window on the
// WebView2 runtime, where the runtime is installed and this build has the window. Otherwise the
// back end and the page are served on 127.0.0.1 as dustwick-web serves them, and the page shows
// in Edge in app mode or, without Edge, a tab of the default browser. The tray icon keeps the
// program within reach while the window is hidden or closed, as the minimise-to-tray setting
// says.
//
// When it shows the page outside the program it prints one line with the page's address, like
// dustwick-web, and one line on standard error with the reason it does not use WebView2, when
// they go somewhere (a Windows program usually has none).
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "fs/utf16.hpp"
#include "fs/windows/system_error.hpp"
#include "platform/random.hpp"
#include "platform/windows/com_apartment.hpp"
#include "platform/windows/notification_area_icon.hpp"
#include "platform/windows/shell_folder_dialog.hpp"
#include "platform/windows/tray_balloon_notifier.hpp"
#include "platform/windows/windows_services.hpp"
#include "settings/settings_store.hpp"
#include "shell/tray_entries.hpp"
#include "shell/windows/app_icon.hpp"
#include "shell/windows/browser_page_window.hpp"
#include "shell/windows/edge_app_window.hpp"
#include "shell/windows/edge_launch.hpp"
#include "shell/windows/front_end_rules.hpp"
#include "shell/windows/program_backend.hpp"
#include "shell/windows/ui_loop.hpp"
#ifdef DUSTWICK_WEBVIEW2
#include "shell/windows/runtime_missing_dialog.hpp"
#include "shell/windows/webview_runtime.hpp"
#include "shell/windows/webview_window.hpp"
#endif

namespace {

using namespace dw;
using namespace dw::winshell;

// Without a console a failure on standard error is seen by nobody: it is shown as well.
int report_failure(const std::string& text) {
    std::cerr << text << "\n";
    std::u16string units = fs::utf16::from_utf8(text);
    std::wstring wide(units.begin(), units.end());
    MessageBoxW(nullptr, wide.c_str(), L"Error", MB_OK | MB_ICONERROR);
    return 1;
}

bool is_program_file(const std::u16string& path) {
    std::wstring wide(path.begin(), path.end());
    DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A call of the page that waits for the UI thread: answered by the job, or, when the program
// ends before the job runs, with a plain failure.
struct PendingReply {
    ReplyFn reply;
    explicit PendingReply(ReplyFn r) : reply(std::move(r)) {}
    ~PendingReply() {
        if (reply) reply(fail(std::string("Dustwick is closing.")));
    }
    void answer(CommandOutcome outcome) {
        ReplyFn r = std::move(reply);
        reply = nullptr;
        r(std::move(outcome));
    }
};

// How the page can be shown on this machine, as found before the first window.
struct PageHosts {
#ifdef DUSTWICK_WEBVIEW2
    const WebViewRuntime* runtime = nullptr;
#endif
    // Why the WebView2 window is not tried; empty when it is.
    std::string without_webview;
};

class FrontEnd {
public:
    FrontEnd(WindowsServices& platform, UiLoop& loop, PageHosts hosts)
        : platform_(platform), loop_(loop), hosts_(std::move(hosts)) {}

    int run(const std::filesystem::path& executable) {
        // The tray icon comes before the scheduled scans start, so their first notification has
        // an icon to show on. Its clicks wait for the loop, which runs once the back end is up.
        if (auto tray = make_tray(); !tray)
            return report_failure("Failed to setup app: error encountered during setup hook: " + tray.error());

        BackendPlatform backend_platform;
        backend_platform.services = platform_.services(&notifier_);
        backend_platform.folders = &platform_.folders();
        backend_platform.environment = &platform_.environment();
        backend_platform.notifier = &notifier_;
        backend_platform.update_key = "windows-x86_64";
        auto shell = [this](const std::string& command, const Json& args, ReplyFn reply) {
            shell_command(command, args, std::move(reply));
        };
        auto backend = ProgramBackend::start(backend_platform, shell, [this] { post_quit(); });
        if (!backend) return report_failure(backend.error());
        backend_ = std::move(*backend);

        if (int failed = open_window(); failed != 0) {
            backend_->stop();
            return failed;
        }
        int code = loop_.run();

        // The window and its browser first, then the back end (the scheduled scans stop with it,
        // so nothing notifies any more), then the tray icon.
        if (window_) window_->close();
        backend_->stop();
        notifier_.attach(nullptr);
        tray_.reset();
        if (restart_) return start_again(executable);
        return code;
    }

private:
    Expected<void, std::string> make_tray() {
        std::vector<TrayMenuEntry> menu;
        for (const TrayEntry& entry : kTrayEntries) menu.push_back({std::string(entry.id), std::string(entry.text)});
        icon_ = make_app_icon(GetSystemMetrics(SM_CXSMICON));
        auto tray = NotificationAreaIcon::create("Dustwick", std::move(menu), icon_.get(),
                                                 [this](std::string_view id) { on_tray(id); });
        if (!tray) return fail(std::move(tray).error());
        tray_ = std::move(*tray);
        notifier_.attach(tray_.get());
        return {};
    }

    // The first window: the program's own where WebView2 can show the page, else the page
    // outside the program. Non-zero: the program ends with that code.
    int open_window() {
#ifdef DUSTWICK_WEBVIEW2
        if (hosts_.runtime) {
            auto window = make_webview_window(*hosts_.runtime);
            if (window) {
                webview_ = window->get();
                window_ = std::move(*window);
                return 0;
            }
            hosts_.without_webview = window.error();
        }
#endif
        std::string reason;
        auto served = show_outside(reason);
        if (!served) return report_failure(served.error());
        if (*served) return 0;
#ifdef DUSTWICK_WEBVIEW2
        // Nothing on this machine can show the page: where the runtime is missing, the user is
        // told how to get it, and the program ends.
        if (!hosts_.runtime) {
            show_runtime_missing_dialog(*platform_.services().links);
            return 1;
        }
#endif
        tell_page_not_shown(reason);
        return 0;
    }

#ifdef DUSTWICK_WEBVIEW2
    Expected<std::unique_ptr<WebViewWindow>, std::string> make_webview_window(const WebViewRuntime& runtime) {
        auto data = local_data_dir(platform_.folders());
        if (!data) return fail(std::string("the local application-data folder is unknown"));
        WebViewWindow::Wiring wiring;
        wiring.bridge = &backend_->app().bridge();
        wiring.events = &backend_->app().events();
        wiring.shell = [this](const std::string& command, const Json& args, ReplyFn reply) {
            backend_->shell_call(command, args, std::move(reply));
        };
        wiring.post = [this](std::function<void()> job) { loop_.post(std::move(job)); };
        wiring.links = platform_.services().links;
        wiring.close_requested = [this] { on_close_requested(); };
        wiring.failed = [this](const std::string& reason) { on_webview_failed(reason); };
        return WebViewWindow::create(runtime, *data / std::string(kWebViewDataFolder), std::move(wiring));
    }

    // The view could not be made after all, or its browser ended: the page goes outside.
    void on_webview_failed(const std::string& reason) {
        if (!webview_) return;
        webview_ = nullptr;
        window_->close();
        window_.reset();
        hosts_.without_webview = reason;
        std::string not_shown;
        auto served = show_outside(not_shown);
        if (!served) {
            report_failure(served.error());
            loop_.quit(1);
        } else if (!*served) {
            tell_page_not_shown(not_shown);
        }
    }

    // The user closed the program's own window: hidden, with the page running on, or the end.
    void on_close_requested() {
        bool minimise = load_settings(platform_.folders()).minimise_to_tray;
        if (after_window_closed(minimise) == AfterClose::Quit)
            loop_.quit(0);
        else if (webview_)
            webview_->hide();
    }

    WebViewWindow* webview_ = nullptr;
#endif

    // The page served on 127.0.0.1 and shown in Edge or the browser. True when shown; false
    // with `reason` when nothing would show it; a failure to serve is the text the program ends
    // with.
    Expected<bool, std::string> show_outside(std::string& reason) {
        if (!hosts_.without_webview.empty())
            std::cerr << "Dustwick shows its page without WebView2: " << hosts_.without_webview << "\n";
        if (page_address_.empty()) {
            auto token = random_hex(16);
            if (!token) return fail("Dustwick could not make an access token: " + token.error());
            auto address = backend_->serve_loopback(*token);
            if (!address) return fail(std::move(address).error());
            loopback_address_ = *address;
            page_address_ = *address + "&host=window";
            std::printf("Dustwick is running at %s\n", loopback_address_.c_str());
            std::fflush(stdout);
        }
        window_ = make_outside_window();
        return show_window(reason);
    }

    std::unique_ptr<PageWindow> make_outside_window() {
        auto edge = find_edge(*platform_.services().registry, platform_.environment(), is_program_file);
        auto data = local_data_dir(platform_.folders());
        if (edge && data) {
            std::wstring edge_path(edge->begin(), edge->end());
            std::wstring profile = (*data / std::string(kEdgeProfileFolder)).wstring();
            return std::make_unique<EdgeAppWindow>(
                std::move(edge_path), std::move(profile), [this](std::function<void()> job) { loop_.post(job); },
                [this] { on_window_closed(); });
        }
        return std::make_unique<BrowserPageWindow>(*platform_.services().links);
    }

    // Shows the page in the window there is; Edge that will not start gives way to the default
    // browser. False, with the reason, when nothing would show it.
    bool show_window(std::string& reason) {
        auto shown = window_->show(page_address_);
        if (shown) return true;
        reason = shown.error();
        if (!dynamic_cast<EdgeAppWindow*>(window_.get())) return false;
        window_->close();
        window_ = std::make_unique<BrowserPageWindow>(*platform_.services().links);
        return static_cast<bool>(window_->show(page_address_));
    }

    void tell_page_not_shown(const std::string& reason) {
        std::string where = loopback_address_.empty() ? std::string() : ". Its page is at " + loopback_address_;
        if (tray_) tray_->show_balloon("Dustwick could not open its window", reason + where);
    }

    void on_tray(std::string_view id) {
        if (!backend_ || !window_) return;
        std::string reason;
        switch (tray_action(id)) {
            case TrayAction::ShowWindow:
                if (!show_window(reason)) tell_page_not_shown(reason);
                break;
            case TrayAction::ShowAndScan:
                if (!show_window(reason)) tell_page_not_shown(reason);
                backend_->app().events().emit_event("tray-scan-requested", Json());
                break;
            case TrayAction::Quit:
                loop_.quit(0);
                break;
            case TrayAction::None:
                break;
        }
    }

    // The user closed Edge's window: its settings are read afresh, so a change takes effect at once.
    void on_window_closed() {
        bool minimise = load_settings(platform_.folders()).minimise_to_tray;
        if (after_window_closed(minimise) == AfterClose::Quit) loop_.quit(0);
    }

    void post_quit() {
        loop_.post([this] { loop_.quit(0); });
    }

    // The shell's own commands, besides the updater's; called on the server's threads or, from
    // the program's own window, on the UI thread.
    void shell_command(const std::string& command, const Json&, ReplyFn reply) {
        if (command == "shell:pick_folder") {
            auto pending = std::make_shared<PendingReply>(std::move(reply));
            loop_.post([this, pending] {
                auto chosen = dialogs_.choose_folder(window_ ? window_->dialog_owner() : nullptr);
                if (!chosen) {
                    pending->answer(fail(chosen.error()));
                } else if (*chosen) {
                    pending->answer(Json(**chosen));
                } else {
                    pending->answer(Json());
                }
            });
        } else if (command == "shell:restart") {
            reply(Json());
            loop_.post([this] {
                restart_ = true;
                loop_.quit(0);
            });
        } else {
            reply(fail(command_not_found(command)));
        }
    }

    // The program file as it is now (an update may have replaced it), with no arguments.
    static int start_again(const std::filesystem::path& executable) {
        std::wstring file = executable.wstring();
        std::wstring command_line = L"\"" + file + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(file.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process))
            return report_failure("Dustwick could not restart: " + fs::windows_impl::last_error_text());
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return 0;
    }

    WindowsServices& platform_;
    UiLoop& loop_;
    PageHosts hosts_;
    TrayBalloonNotifier notifier_;
    ShellFolderDialog dialogs_;
    AppIcon icon_;
    std::unique_ptr<ProgramBackend> backend_;
    std::unique_ptr<NotificationAreaIcon> tray_;
    std::unique_ptr<PageWindow> window_;
    std::string loopback_address_;  // "http://127.0.0.1:PORT/#token=TOKEN" once served
    std::string page_address_;      // the same for Edge or the browser, "&host=window" added
    bool restart_ = false;
};

}  // namespace

int main() {
    // The dialogs, the shell's interfaces and the view want the UI thread in a single-threaded
    // apartment.
    ScopedComApartment apartment;
    const std::filesystem::path executable = current_executable();
    PageHosts hosts;
#ifdef DUSTWICK_WEBVIEW2
    // Looked for before any window exists: where the view can show the page, every window of the
    // program follows each monitor's scale.
    auto runtime = WebViewRuntime::find(executable.parent_path());
    if (runtime) {
        become_per_monitor_dpi_aware();
        hosts.runtime = &*runtime;
    } else {
        hosts.without_webview = runtime.error();
    }
#else
    hosts.without_webview = "this build of Dustwick has no WebView2 window";
#endif
    auto loop = UiLoop::create();
    if (!loop) return report_failure("error while running Dustwick: " + loop.error());
    WindowsServices platform(executable);
    FrontEnd front_end(platform, **loop, std::move(hosts));
    return front_end.run(executable);
}
