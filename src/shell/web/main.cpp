// dustwick-web: the back end and the page on 127.0.0.1, for machines without a desktop.
//
//   dustwick-web [--port N]
//
// Prints one line with the address (and the access token in its fragment), serves until
// SIGINT or SIGTERM, then exits 0. When the page asks for a restart (after an update), the
// program starts again in the same process, on the same port with the same token, so the
// open page carries on.
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <iostream>
#include <string>
#include <thread>

#include "bridge/task_pool.hpp"
#include "lib/application.hpp"
#include "platform/linux/gdbus_notifier.hpp"
#include "platform/linux/linux_services.hpp"
#include "platform/random.hpp"
#include "schedule/scheduled_scans.hpp"
#include "shell/web/loopback_server.hpp"
#include "update/update_shell.hpp"

namespace {

int parse_port(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        if (arg == "--port" && i + 1 < argc) {
            value = argv[++i];
        } else if (arg.rfind("--port=", 0) == 0) {
            value = arg.substr(7);
        } else {
            std::cerr << "usage: dustwick-web [--port N]\n";
            std::exit(2);
        }
        char* end = nullptr;
        long port = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || port < 0 || port > 65535) {
            std::cerr << "dustwick-web: not a port number: " << value << "\n";
            std::exit(2);
        }
        return static_cast<int>(port);
    }
    return 0;
}

// This program's own artifact in the update description: the entry "linux-x86_64" is the
// desktop program, which must never replace this one.
constexpr const char* kWebPlatformKey = "linux-x86_64-web";

// Waits for SIGINT or SIGTERM, or for a request to end or restart; true for a restart.
bool wait_for_end(const sigset_t& signals, const std::atomic<bool>& restart, const std::atomic<bool>& end) {
    const timespec tick{0, 200 * 1000 * 1000};
    while (!restart.load() && !end.load()) {
        int sig = sigtimedwait(&signals, nullptr, &tick);
        if (sig == SIGINT || sig == SIGTERM) return false;
    }
    return restart.load();
}

// Replaces this process with the program file as it is now (an update may have replaced it).
int restart_in_place(const std::filesystem::path& executable, int port, const std::string& token) {
    std::string port_text = std::to_string(port);
    std::string file = executable.string();
    char* args[] = {file.data(), const_cast<char*>("--port"), port_text.data(), nullptr};
    ::setenv("DUSTWICK_WEB_TOKEN", token.c_str(), 1);
    ::execv(file.c_str(), args);
    std::cerr << "dustwick-web: could not restart: " << std::strerror(errno) << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int port = parse_port(argc, argv);

    // Signals are taken by sigwait below; block them before any thread starts so none of the
    // back end's threads is interrupted by them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // Request bodies of up to 16 MiB are read on any of the server's threads. With the
    // allocator's sliding threshold such blocks end up in each thread's heap and stay resident
    // after the request; a fixed threshold keeps them mapped apart and gives them back at once.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);

    std::string token;
    if (const char* t = std::getenv("DUSTWICK_WEB_TOKEN"); t && *t) {
        token = t;
    } else {
        auto fresh = dw::random_hex(16);
        if (!fresh) {
            std::cerr << "dustwick-web: could not make an access token: " << fresh.error() << "\n";
            return 1;
        }
        token = *fresh;
    }

    const std::filesystem::path executable = dw::current_executable();
    dw::LinuxServices platform(executable);
    // Notifications go over the session bus when there is one; otherwise the page's event is all.
    std::unique_ptr<dw::GdbusNotifier> notifier = dw::GdbusNotifier::connect_session("Dustwick");

    dw::JobQueueThread ui_thread;
    dw::JobQueueDispatcher ui(ui_thread);
    dw::Application app(ui, platform.services(notifier.get()));
    app.register_commands();

    std::atomic<bool> restart{false};
    std::atomic<bool> end{false};  // an installer took over and replaces the program's files
    dw::UpdateShell updates(dw::built_in_update_config(kWebPlatformKey), app.services().installer, app.events(),
                            [&end] { end.store(true); });
    auto shell = [&](const std::string& command, const dw::Json& args, dw::ReplyFn reply) {
        if (dw::UpdateShell::handles(command)) {
            updates.call(command, args, std::move(reply));
        } else if (command == "shell:restart") {
            reply(dw::Json());
            restart.store(true);
        } else {
            reply(dw::fail(dw::command_not_found(command)));
        }
    };

    std::promise<dw::Expected<void, std::string>> setup;
    ui.post([&] { setup.set_value(app.run_setup()); });
    if (auto ok = setup.get_future().get(); !ok) {
        std::cerr << "Failed to setup app: error encountered during setup hook: " << ok.error() << "\n";
        return 1;
    }

    dw::ScheduledScans scheduled(platform.folders(), platform.environment(), app.events(), notifier.get());
    if (auto started = scheduled.start(); !started) {
        std::cerr << "Failed to setup app: error encountered during setup hook: " << started.error() << "\n";
        return 1;
    }

    dw::LoopbackServer server(app, token, shell);
    auto bound = server.bind(port);
    if (!bound) {
        std::cerr << "dustwick-web: " << bound.error() << "\n";
        return 1;
    }
    std::thread serving([&] { server.serve(); });

    std::printf("Dustwick is running at http://127.0.0.1:%d/#token=%s\n", *bound, token.c_str());
    std::fflush(stdout);

    bool restarting = wait_for_end(stop_signals, restart, end);

    // Running scans and downloads end at their next checkpoint, so calls waiting on them can be
    // answered; the scheduled scans end before the server and the back end go.
    app.request_stop();
    scheduled.stop();
    updates.stop();
    server.stop();
    serving.join();
    app.shutdown();
    ui_thread.stop();
    if (restarting) return restart_in_place(executable, *bound, token);
    return 0;
}
