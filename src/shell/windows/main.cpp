// dustwick.exe: the Windows front end. The back end and the page are served on 127.0.0.1 as
// dustwick-web serves them; the page shows in a window of its own (Edge in app mode, or without
// Edge a tab of the default browser); the tray icon keeps the program within reach while the
// window is closed, as the minimise-to-tray setting says.
//
// Like dustwick-web it prints one line with the page's address when its standard output goes
// somewhere (a Windows program usually has none).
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
#include "shell/windows/loopback_backend.hpp"
#include "shell/windows/ui_loop.hpp"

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

class FrontEnd {
public:
    FrontEnd(WindowsServices& platform, UiLoop& loop) : platform_(platform), loop_(loop) {}

    int run(const std::filesystem::path& executable) {
        auto token = random_hex(16);
        if (!token) return report_failure("Dustwick could not make an access token: " + token.error());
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
        auto backend = LoopbackBackend::start(backend_platform, *token, shell, [this] { post_quit(); });
        if (!backend) return report_failure(backend.error());
        backend_ = std::move(*backend);
        page_address_ = backend_->address() + "&host=window";

        std::printf("Dustwick is running at %s\n", backend_->address().c_str());
        std::fflush(stdout);

        window_ = make_window();
        show_window();
        int code = loop_.run();

        // The window and its Edge first, then the back end (the scheduled scans stop with it, so
        // nothing notifies any more), then the tray icon.
        window_->close();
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

    std::unique_ptr<PageWindow> make_window() {
        auto edge = find_edge(*platform_.services().registry, platform_.environment(), is_program_file);
        auto data = app_data_dir(platform_.folders());
        if (edge && data) {
            std::wstring edge_path(edge->begin(), edge->end());
            std::wstring profile = (*data / std::string(kEdgeProfileFolder)).wstring();
            return std::make_unique<EdgeAppWindow>(
                std::move(edge_path), std::move(profile), [this](std::function<void()> job) { loop_.post(job); },
                [this] { on_window_closed(); });
        }
        return std::make_unique<BrowserPageWindow>(*platform_.services().links);
    }

    void show_window() {
        auto shown = window_->show(page_address_);
        if (shown) return;
        // Edge would not start: the default browser still can show the page.
        std::string reason = shown.error();
        window_->close();
        window_ = std::make_unique<BrowserPageWindow>(*platform_.services().links);
        if (window_->show(page_address_)) return;
        if (tray_)
            tray_->show_balloon("Dustwick could not open its window",
                                reason + ". Its page is at " + backend_->address());
    }

    void on_tray(std::string_view id) {
        if (!backend_ || !window_) return;
        switch (tray_action(id)) {
            case TrayAction::ShowWindow:
                show_window();
                break;
            case TrayAction::ShowAndScan:
                show_window();
                backend_->app().events().emit_event("tray-scan-requested", Json());
                break;
            case TrayAction::Quit:
                loop_.quit(0);
                break;
            case TrayAction::None:
                break;
        }
    }

    // The user closed the window: its settings are read afresh, so a change takes effect at once.
    void on_window_closed() {
        bool minimise = load_settings(platform_.folders()).minimise_to_tray;
        if (after_window_closed(minimise) == AfterClose::Quit) loop_.quit(0);
    }

    void post_quit() {
        loop_.post([this] { loop_.quit(0); });
    }

    // The shell's own commands, besides the updater's; called on the server's threads.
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
    TrayBalloonNotifier notifier_;
    ShellFolderDialog dialogs_;
    AppIcon icon_;
    std::unique_ptr<LoopbackBackend> backend_;
    std::unique_ptr<NotificationAreaIcon> tray_;
    std::unique_ptr<PageWindow> window_;
    std::string page_address_;
    bool restart_ = false;
};

}  // namespace

int main() {
    // The dialogs and the shell's interfaces want the UI thread in a single-threaded apartment.
    ScopedComApartment apartment;
    const std::filesystem::path executable = current_executable();
    auto loop = UiLoop::create();
    if (!loop) return report_failure("error while running Dustwick: " + loop.error());
    WindowsServices platform(executable);
    FrontEnd front_end(platform, **loop);
    return front_end.run(executable);
}
