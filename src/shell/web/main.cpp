// dustwick-web: the back end and the page on 127.0.0.1, for machines without a desktop.
//
//   dustwick-web [--port N]
//
// Prints one line with the address (and the access token in its fragment), serves until
// SIGINT or SIGTERM, then exits 0.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iostream>
#include <string>
#include <thread>

#include "bridge/task_pool.hpp"
#include "lib/application.hpp"
#include "platform/linux/linux_services.hpp"
#include "platform/random.hpp"
#include "shell/web/loopback_server.hpp"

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

    // Signals are taken by sigwait below; block them before any thread starts so none of the
    // back end's threads is interrupted by them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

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

    dw::LinuxServices platform(dw::current_executable());

    dw::JobQueueThread ui_thread;
    dw::JobQueueDispatcher ui(ui_thread);
    dw::Application app(ui, platform.services());
    app.register_commands();

    std::promise<dw::Expected<void, std::string>> setup;
    ui.post([&] { setup.set_value(app.run_setup()); });
    if (auto ok = setup.get_future().get(); !ok) {
        std::cerr << "Failed to setup app: error encountered during setup hook: " << ok.error() << "\n";
        return 1;
    }

    dw::LoopbackServer server(app, token);
    auto bound = server.bind(port);
    if (!bound) {
        std::cerr << "dustwick-web: " << bound.error() << "\n";
        return 1;
    }
    std::thread serving([&] { server.serve(); });

    std::printf("Dustwick is running at http://127.0.0.1:%d/#token=%s\n", *bound, token.c_str());
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stop_signals, &sig);

    // Running scans end at their next checkpoint, so calls waiting on them can be answered.
    app.request_stop();
    server.stop();
    serving.join();
    app.shutdown();
    ui_thread.stop();
    return 0;
}
