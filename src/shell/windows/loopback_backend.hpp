// The back end behind the loopback server, as dustwick-web runs it, for the Windows front end:
// the application and its commands, the updater, the scheduled scans and the server on
// 127.0.0.1, started in order and stopped in the reverse order.
//
//   BackendPlatform   what the system offers the back end
//   LoopbackBackend   start (bound and serving), address, stop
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

class LoopbackBackend {
public:
    // `shell` answers the "shell:…" commands other than the updater's; `end_program` is called
    // when an installer has taken over. Failures are the texts the program ends with.
    static Expected<std::unique_ptr<LoopbackBackend>, std::string> start(const BackendPlatform& platform,
                                                                         const std::string& token, ShellHandler shell,
                                                                         std::function<void()> end_program);
    ~LoopbackBackend();
    LoopbackBackend(const LoopbackBackend&) = delete;
    LoopbackBackend& operator=(const LoopbackBackend&) = delete;

    // "http://127.0.0.1:PORT/#token=TOKEN".
    std::string address() const;
    Application& app();

    // Running scans and downloads end at their next checkpoint; then everything goes. Idempotent.
    void stop();

private:
    struct Parts;
    explicit LoopbackBackend(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

}  // namespace dw::winshell
