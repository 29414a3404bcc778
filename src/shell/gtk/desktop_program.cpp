#include "shell/gtk/desktop_program.hpp"

#include <gtk/gtk.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

#include "app/application.hpp"
#include "platform/linux/libnotify_notifier.hpp"
#include "platform/linux/linux_services.hpp"
#include "platform/linux/xdg_autostart.hpp"
#include "settings/settings_store.hpp"
#include "shell/gtk/app_icon.hpp"
#include "shell/gtk/gtk_ui_dispatcher.hpp"
#include "shell/gtk/main_window.hpp"
#include "shell/gtk/page_channel.hpp"
#include "shell/gtk/page_context.hpp"
#include "shell/gtk/rendering_choice.hpp"
#include "shell/gtk/shell_commands.hpp"
#include "shell/gtk/startup_failures.hpp"
#include "shell/gtk/tray_icon.hpp"
#include "update/update_shell.hpp"

namespace dw {
namespace {

// The event loop and how it ended.
class EventLoop {
public:
    EventLoop() : loop_(g_main_loop_new(nullptr, FALSE)) {}
    ~EventLoop() { g_main_loop_unref(loop_); }
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    void run() { g_main_loop_run(loop_); }
    bool running() const { return g_main_loop_is_running(loop_); }
    void quit(int code) {
        code_ = code;
        g_main_loop_quit(loop_);
    }
    void restart() {
        restart_ = true;
        g_main_loop_quit(loop_);
    }
    int code() const { return code_; }
    bool restart_requested() const { return restart_; }

private:
    GMainLoop* loop_;
    int code_ = 0;
    bool restart_ = false;
};

class DesktopProgram {
public:
    DesktopProgram(const DesktopHooks& hooks, const Rendering& rendering, WebKitWebContext* context)
        : hooks_(hooks),
          rendering_(rendering),
          context_(context),
          executable_(current_executable()),
          platform_(executable_),
          app_(ui_, platform_.services(&notifier_)),
          updates_(update_config(hooks), app_.services().installer, app_.events(),
                   [this] { ui_.post([this] { loop_.quit(0); }); }),
          shell_({[this] { return window_ ? window_->window() : nullptr; }, [this] { loop_.restart(); }, &updates_}),
          channel_(app_.bridge(), app_.events(), ui_, shell_) {}

    DesktopExit run(int& argc, char**& argv);

private:
    static UpdateConfig update_config(const DesktopHooks& hooks) {
        UpdateConfig config = built_in_update_config();
        if (hooks.update_config) hooks.update_config(config);
        return config;
    }
    // An end without a restart, as when start-up fails.
    DesktopExit ended(int code) { return {code, false, executable_}; }
    Expected<void, std::string> create_window();
    Expected<void, std::string> setup_step();
    void on_tray(std::string_view id);
    void stop();
    void step(const char* name) {
        if (hooks_.start_step) hooks_.start_step(name);
    }

    const DesktopHooks& hooks_;
    Rendering rendering_;
    WebKitWebContext* context_;  // owned by run_desktop
    std::filesystem::path executable_;
    LinuxServices platform_;
    LibnotifyNotifier notifier_;
    GtkUiDispatcher ui_;  // outlives the application, whose threads post to it until they end
    Application app_;
    EventLoop loop_;
    UpdateShell updates_;
    ShellCommands shell_;
    PageChannel channel_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<TrayIcon> tray_;
    std::unique_ptr<ScheduledScans> scheduled_;
};

DesktopExit DesktopProgram::run(int& argc, char**& argv) {
    step("back end built");
    app_.register_commands();
    if (hooks_.add_commands) hooks_.add_commands(app_);
    channel_.set_message_observer(hooks_.page_message);

    if (!gtk_init_check(&argc, &argv)) {
        std::cerr << run_failure("could not open the display") << "\n";
        return ended(1);
    }
    step("toolkit started");
    g_set_prgname("dustwick");
    g_set_application_name("Dustwick");

    // The view's processes take longest to start: they are started first, and start while the
    // rest of start-up runs. Nothing from the page is served before the setup step: its requests
    // and calls wait for the loop.
    if (auto created = create_window(); !created) {
        std::cerr << setup_failure(created.error()) << "\n";
        return ended(1);
    }
    use_app_icon(platform_.program_files());
    if (auto started = notifier_.init("Dustwick", platform_.program_files()); !started) {
        std::cerr << run_failure(started.error()) << "\n";
        stop();
        return ended(1);
    }
    step("notifier started");
    window_->open();
    step("window shown");
    if (auto set_up = setup_step(); !set_up) {
        std::cerr << setup_failure(setup_hook_failure(set_up.error())) << "\n";
        stop();
        return ended(1);
    }
    step("setup done");
    if (hooks_.start_step)
        g_idle_add_full(
            G_PRIORITY_HIGH,
            [](gpointer self) {
                static_cast<DesktopProgram*>(self)->step("loop running");
                return G_SOURCE_REMOVE;
            },
            this, nullptr);

    loop_.run();
    stop();
    return {loop_.code(), loop_.restart_requested(), executable_};
}

Expected<void, std::string> DesktopProgram::create_window() {
    MainWindow::Events events;
    // Hiding needs a way back: only while a tray host shows the icon does a close hide the
    // window; otherwise it quits as if the setting were off.
    events.keep_on_close = [this] {
        bool minimise = load_settings(platform_.folders()).minimise_to_tray;
        return minimise && tray_ && tray_->shown();
    };
    events.closing = [this] {
        channel_.disconnect();
        if (loop_.running()) loop_.quit(0);
    };
    events.dropped = [this](std::vector<std::string> paths) { channel_.deliver_drop(paths); };
    auto created = MainWindow::create(std::move(events), context_, rendering_);
    if (!created) return fail(std::move(created).error());
    window_ = std::move(*created);

    channel_.connect(window_->view());
    if (hooks_.view_created) hooks_.view_created(window_->view());
    step("view created");
    window_->load_page();
    step("page requested");
    return {};
}

Expected<void, std::string> DesktopProgram::setup_step() {
    if (auto ok = app_.run_setup(); !ok) return ok;
    const auto& icon = platform_.program_files().icon_file;
    auto tray = TrayIcon::create(
        icon, [this](std::string_view id) { on_tray(id); },
        [this](bool shown) {
            // The tray went away under a hidden window (its host ended): show the window again,
            // or nothing would ever bring it back.
            if (!shown && window_ && window_->hidden()) window_->bring_back();
        });
    if (!tray) return fail(std::move(tray).error());
    tray_ = std::move(*tray);

    // Last: the scheduled scans run from here until the program ends.
    ScheduleOptions options;
    if (hooks_.schedule) hooks_.schedule(options);
    scheduled_ = std::make_unique<ScheduledScans>(platform_.folders(), platform_.environment(), app_.events(),
                                                  &notifier_, std::move(options));
    return scheduled_->start();
}

void DesktopProgram::on_tray(std::string_view id) {
    if (id == "open" || id == "scan") {
        if (window_) window_->bring_back();
        if (id == "scan") app_.events().emit_event("tray-scan-requested", Json());
    } else if (id == "quit") {
        loop_.quit(0);
    }
}

void DesktopProgram::stop() {
    // The back end's threads end first: a reply or event they post now is never delivered.
    if (scheduled_) scheduled_->stop();
    updates_.stop();
    app_.shutdown();
    channel_.disconnect();
    tray_.reset();
    window_.reset();
}

}  // namespace

DesktopExit run_desktop(int& argc, char**& argv, const DesktopHooks& hooks) {
    // A machine without a render device draws the window without GL (rendering_choice.hpp). Its
    // environment is set while no other thread runs, before the toolkit and WebKit read it.
    const Rendering rendering = choose_rendering(has_render_node("/dev/dri"));
    for (const auto& [name, value] : rendering.environment) g_setenv(name, value, FALSE);
    // First of all: the view's network process starts while the back end and the toolkit do.
    WebKitWebContext* context = start_page_context();
    DesktopExit exit;
    {
        DesktopProgram program(hooks, rendering, context);
        exit = program.run(argc, argv);
    }
    g_object_unref(context);
    return exit;
}

int finish_desktop(const DesktopExit& exit, char** argv) {
    if (!exit.restart) return exit.code;
    // A fresh process rather than this one replaced: the view's helper processes of this run
    // end with it and are reaped by the system, where a replaced image would never reap them.
    const std::string file = exit.executable.empty() ? std::string("/proc/self/exe") : exit.executable.string();
    pid_t started = 0;
    if (int error = ::posix_spawn(&started, file.c_str(), nullptr, nullptr, argv, environ); error != 0) {
        std::cerr << run_failure("could not restart: " + std::string(std::strerror(error))) << "\n";
        return 1;
    }
    return 0;
}

}  // namespace dw
