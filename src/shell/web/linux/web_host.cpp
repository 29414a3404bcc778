#include "shell/web/web_host.hpp"

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <vector>

extern char** environ;

#include "platform/linux/gdbus_notifier.hpp"
#include "platform/linux/linux_services.hpp"

namespace dw::web {

namespace {

sigset_t stop_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

class LinuxWebHost final : public WebHost {
public:
    explicit LinuxWebHost(const std::filesystem::path& executable)
        : platform_(executable), notifier_(GdbusNotifier::connect_session("Dustwick")) {}
    Services services() override { return platform_.services(notifier_.get()); }
    const KnownFolders& folders() const override { return platform_.folders(); }
    const Environment& environment() const override { return platform_.environment(); }
    Notifier* notifier() override { return notifier_.get(); }

private:
    LinuxServices platform_;
    // Notifications go over the session bus when there is one; otherwise the page's event is all.
    std::unique_ptr<GdbusNotifier> notifier_;
};

}  // namespace

// The entry "linux-x86_64" is the desktop program, which must never replace this one.
const char* const kWebPlatformKey = "linux-x86_64-web";

std::unique_ptr<WebHost> make_web_host(const std::filesystem::path& executable) {
    return std::make_unique<LinuxWebHost>(executable);
}

std::filesystem::path running_executable() { return current_executable(); }

void prepare_process() {
    // Signals are taken by sigtimedwait in wait_for_end; blocked before any thread starts so
    // none of the back end's threads is interrupted by them.
    const sigset_t signals = stop_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // Request bodies of up to 16 MiB are read on any of the server's threads. With the
    // allocator's sliding threshold such blocks end up in each thread's heap and stay resident
    // after the request; a fixed threshold keeps them mapped apart and gives them back at once.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
}

std::string take_token() {
    char* value = std::getenv(kTokenVariable);
    if (!value) return {};
    std::string token = value;
    // The environment the program started with stays readable in /proc/PID/environ whatever
    // unsetenv does to the list, so its bytes are wiped where they lie.
    std::fill(value, value + token.size(), '\0');
    ::unsetenv(kTokenVariable);
    return token;
}

bool wait_for_end(const std::atomic<bool>& restart, const std::atomic<bool>& end) {
    const sigset_t signals = stop_signals();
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
    // The token goes into the new program's environment only, never into this one's.
    const std::string prefix = std::string(kTokenVariable) + "=";
    std::string entry = prefix + token;
    std::vector<char*> env;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) env.push_back(*e);
    env.push_back(entry.data());
    env.push_back(nullptr);
    ::execve(file.c_str(), args, env.data());
    std::cerr << "dustwick-web: could not restart: " << std::strerror(errno) << "\n";
    return 1;
}

}  // namespace dw::web
