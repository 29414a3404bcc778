// dustwick-web: the back end and the page on 127.0.0.1, for machines without a desktop.
//
//   dustwick-web [--port N]
//
// Prints one line with the address (and the access token in its fragment), serves until
// SIGINT or SIGTERM (on Windows: Ctrl+C or the console closing), then exits 0. When the page
// asks for a restart (after an update), the program starts again (on Linux in the same process),
// on the same port with the same token, so the open page carries on. What differs between
// systems is in web_host.hpp.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <string>
#include <thread>

#include "app/application.hpp"
#include "bridge/task_pool.hpp"
#include "platform/random.hpp"
#include "schedule/scheduled_scans.hpp"
#include "shell/web/loopback_server.hpp"
#include "shell/web/serving_thread.hpp"
#include "shell/web/web_host.hpp"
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

}  // namespace

int main(int argc, char** argv) {
    int port = parse_port(argc, argv);

    dw::web::prepare_process();

    // Taken out of the environment before any thread or child could see it.
    std::string token = dw::web::take_token();
    if (token.empty()) {
        auto fresh = dw::random_hex(16);
        if (!fresh) {
            std::cerr << "dustwick-web: could not make an access token: " << fresh.error() << "\n";
            return 1;
        }
        token = *fresh;
    }

    const std::filesystem::path executable = dw::web::running_executable();
    std::unique_ptr<dw::web::WebHost> platform = dw::web::make_web_host(executable);

    dw::JobQueueThread ui_thread;
    dw::JobQueueDispatcher ui(ui_thread);
    dw::Application app(ui, platform->services());
    app.register_commands();

    std::atomic<bool> restart{false};
    std::atomic<bool> end{false};  // an installer took over and replaces the program's files
    dw::UpdateShell updates(dw::built_in_update_config(dw::web::kWebPlatformKey), app.services().installer, app.events(),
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

    dw::ScheduledScans scheduled(platform->folders(), platform->environment(), app.events(), platform->notifier());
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
    dw::ServingThread serving(server);

    std::printf("Dustwick is running at http://127.0.0.1:%d/#token=%s\n", *bound, token.c_str());
    std::fflush(stdout);

    bool restarting = dw::web::wait_for_end(restart, end);

    // Running scans and downloads end at their next checkpoint, so calls waiting on them can be
    // answered; the scheduled scans end before the server and the back end go.
    app.request_stop();
    scheduled.stop();
    updates.stop();
    serving.stop_and_join();
    app.shutdown();
    ui_thread.stop();
    if (restarting) return dw::web::restart_in_place(executable, *bound, token);
    return 0;
}
