// What dustwick-web takes from the system it runs on, one file per system (linux/, windows/):
// the platform services, how the process is told to end, and how it starts again after an update.
//
//   WebHost               the services and the notifier the shell offers on this system
//   make_web_host         builds them for the running executable
//   running_executable    the program's own file
//   prepare_process       before any thread starts: stop requests are taken by wait_for_end
//   take_token            the token a restart handed over, gone from the environment once read
//   wait_for_end          until a stop request (Ctrl+C, SIGTERM) or a request to end or restart
//   restart_in_place      the program again, on the same port with the same token
//   kTokenVariable        where a restart hands the token over
//   kWebPlatformKey       this program's artifact in the update description
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "platform/services.hpp"

namespace dw::web {

class WebHost {
public:
    virtual ~WebHost() = default;
    virtual Services services() = 0;
    virtual const KnownFolders& folders() const = 0;
    virtual const Environment& environment() const = 0;
    // Where notifications go; null when the system offers none to this program.
    virtual Notifier* notifier() = 0;
};

std::unique_ptr<WebHost> make_web_host(const std::filesystem::path& executable);

std::filesystem::path running_executable();

void prepare_process();

// The environment variable that carries the token into a restarted program, and only there:
// programs the back end starts (uninstallers among them) must never see it.
inline constexpr const char* kTokenVariable = "DUSTWICK_WEB_TOKEN";

// Its value (empty when unset), removed from this process's environment. Call before any thread
// or child starts.
std::string take_token();

// True for a restart, false for an end.
bool wait_for_end(const std::atomic<bool>& restart, const std::atomic<bool>& end);

// Returns only when the program could not be started again, with the exit code to end with.
int restart_in_place(const std::filesystem::path& executable, int port, const std::string& token);

extern const char* const kWebPlatformKey;

}  // namespace dw::web
