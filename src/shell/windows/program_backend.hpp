// The back end as dustwick.exe runs it: the application and its commands, the updater and the
// scheduled scans, started in order and stopped in the reverse order. The loopback server that
// dustwick-web runs is started only when the page is shown outside the program (in Edge or the
// default browser); the WebView2 window reaches the back end without it.
//
//   BackendPlatform   what the system offers the back end
//   ProgramBackend    start, the shell's commands, serve_loopback (bound and serving), stop
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/result.hpp"
#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "platform/services.hpp"
#include "shell/web/loopback_server.hpp"

namespace dw::winshell {

struct BackendPlatform {
    Services services;
    const KnownFolders* folders = nullptr;
    const Environment* environment = nullptr;
    Notifier* notifier = nullptr;  // the scheduled scans' notifications; null: none
    const char* update_key = nullptr;  // this program's artifact in the update description
};

class ProgramBackend {
public:
    // `shell` answers the "shell:…" commands other than the updater's; `end_program` is called
    // when an installer has taken over. Failures are the texts the program ends with.
    static Expected<std::unique_ptr<ProgramBackend>, std::string> start(const BackendPlatform& platform,
                                                                        ShellHandler shell,
                                                                        std::function<void()> end_program);
    ~ProgramBackend();
    ProgramBackend(const ProgramBackend&) = delete;
    ProgramBackend& operator=(const ProgramBackend&) = delete;

    Application& app();

    // The "shell:…" commands as every transport routes them: the updater's, then the shell's.
    // From any thread; `reply` is called exactly once.
    void shell_call(const std::string& command, const Json& args, ReplyFn reply);

    // Binds the loopback server and serves on a thread of its own, once: later calls give the
    // same address, "http://127.0.0.1:PORT/#token=TOKEN". Failures are the texts the program
    // ends with.
    Expected<std::string, std::string> serve_loopback(const std::string& token);

    // Running scans and downloads end at their next checkpoint; then everything goes. Idempotent.
    void stop();

private:
    struct Parts;
    explicit ProgramBackend(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

}  // namespace dw::winshell
