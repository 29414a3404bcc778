/*
 * Starts and stops the Windows back end: an application driven by its own job-queue thread, the
 * updater, the scheduled scans and, once asked for, a loopback server on its serving thread. start
 * builds these in that order and runs the application's setup on the queue thread, waiting for its
 * result. serve_loopback adds the server later and returns the same address on each later call.
 * stop tears everything down once, in roughly the reverse order, and the destructor calls it.
 */
#include "shell/windows/program_backend.hpp"

#include <future>
#include <optional>
#include <thread>

#include "bridge/task_pool.hpp"
#include "app/application.hpp"
#include "schedule/scheduled_scans.hpp"
#include "shell/web/serving_thread.hpp"
#include "update/update_shell.hpp"

namespace dw::winshell {

// The optional members are built one by one inside start and cleared by destruction after stop.
// Because members are destroyed in reverse declaration order, the serving thread goes first and
// ui_thread goes last.
struct ProgramBackend::Parts {
    JobQueueThread ui_thread;
    JobQueueDispatcher ui{ui_thread};
    std::optional<Application> app;
    std::optional<UpdateShell> updates;
    std::optional<ScheduledScans> scheduled;
    ShellHandler shell;
    std::optional<LoopbackServer> server;
    std::optional<ServingThread> serving;
    std::string address;
    bool stopped = false;
};

ProgramBackend::ProgramBackend(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

ProgramBackend::~ProgramBackend() { stop(); }

Expected<std::unique_ptr<ProgramBackend>, std::string> ProgramBackend::start(const BackendPlatform& platform,
                                                                              ShellHandler shell,
                                                                              std::function<void()> end_program) {
    std::unique_ptr<ProgramBackend> backend(new ProgramBackend(std::make_unique<Parts>()));
    Parts& p = *backend->parts_;
    p.shell = std::move(shell);
    p.app.emplace(p.ui, platform.services);
    p.app->register_commands();
    p.updates.emplace(built_in_update_config(platform.update_key), p.app->services().installer, p.app->events(),
                      std::move(end_program));

    std::promise<Expected<void, std::string>> setup;
    Application& app = *p.app;
    // Setup runs on the queue thread while this thread blocks on the future. Capturing setup and
    // app by reference holds because get() waits until set_value has run.
    p.ui.post([&] { setup.set_value(app.run_setup()); });
    if (auto ok = setup.get_future().get(); !ok)
        return fail("Failed to setup app: error encountered during setup hook: " + ok.error());

    p.scheduled.emplace(*platform.folders, *platform.environment, p.app->events(), platform.notifier);
    if (auto started = p.scheduled->start(); !started)
        return fail("Failed to setup app: error encountered during setup hook: " + started.error());
    return backend;
}

Application& ProgramBackend::app() { return *parts_->app; }

void ProgramBackend::shell_call(const std::string& command, const Json& args, ReplyFn reply) {
    Parts& p = *parts_;
    if (UpdateShell::handles(command))
        p.updates->call(command, args, std::move(reply));
    else if (p.shell)
        p.shell(command, args, std::move(reply));
    else
        reply(fail(command_not_found(command)));
}

Expected<std::string, std::string> ProgramBackend::serve_loopback(const std::string& token) {
    Parts& p = *parts_;
    // A second call returns the first address, so the token passed to it is ignored.
    if (p.serving) return p.address;
    if (p.stopped) return fail(std::string("Dustwick is closing."));
    auto shell_commands = [this](const std::string& command, const Json& args, ReplyFn reply) {
        shell_call(command, args, std::move(reply));
    };
    p.server.emplace(*p.app, token, shell_commands);
    auto bound = p.server->bind(0);
    if (!bound) {
        p.server.reset();
        return fail("Failed to setup app: " + bound.error());
    }
    p.address = "http://127.0.0.1:" + std::to_string(*bound) + "/#token=" + token;
    p.serving.emplace(*p.server);
    return p.address;
}

void ProgramBackend::stop() {
    Parts& p = *parts_;
    if (p.stopped) return;
    p.stopped = true;
    // The scheduled scans end before the server and the back end go, as in dustwick-web.
    if (p.app) p.app->request_stop();
    if (p.scheduled) p.scheduled->stop();
    if (p.updates) p.updates->stop();
    // The server keeps a stop that comes before it serves, so none is lost.
    if (p.serving) p.serving->stop_and_join();
    else if (p.server) p.server->stop();
    if (p.app) p.app->shutdown();
    // The queue thread stops last, after shutdown, because the application's jobs run on it.
    p.ui_thread.stop();
}

}  // namespace dw::winshell
