#include "shell/cli/cli_system.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "platform/linux/linux_services.hpp"
#include "platform/linux/xdg_autostart.hpp"

namespace dw::cli {
namespace {

class LinuxCliPlatform final : public CliPlatform {
  public:
    // Launch at login (saved with the settings) starts the desktop program beside this one,
    // never the command line.
    LinuxCliPlatform() : platform_(current_executable().parent_path() / "dustwick") {}
    Services services() override { return platform_.services(nullptr); }

  private:
    LinuxServices platform_;
};

std::atomic<bool>* interrupt_flag = nullptr;

extern "C" void on_interrupt(int) {
    if (interrupt_flag) interrupt_flag->store(true);
}

}  // namespace

std::unique_ptr<CliPlatform> make_cli_platform() {
    return std::make_unique<LinuxCliPlatform>();
}

void catch_interrupt(std::atomic<bool>& flag) {
    interrupt_flag = &flag;
    struct sigaction action {};
    action.sa_handler = &on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a read waiting for an answer ends at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

bool stderr_is_terminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

std::optional<std::string> ask_on_terminal(const std::string& question) {
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) return std::nullopt;
    (void)!::write(tty, question.data(), question.size());
    std::string answer;
    char c = 0;
    while (true) {
        const ssize_t n = ::read(tty, &c, 1);
        if (n <= 0) {
            ::close(tty);
            return std::nullopt;  // end of input, or Ctrl+C
        }
        if (c == '\n') break;
        answer += c;
    }
    ::close(tty);
    return answer;
}

}  // namespace dw::cli
