// What dustwick-web takes from the system it runs on, one file per system (linux/, windows/):
// the platform services, how the process is told to end, and how it starts again after an update.
//
//   WebHost               the services and the notifier the shell offers on this system
//   make_web_host         builds them for the running executable
//   running_executable    the program's own file
//   prepare_process       before any thread starts: stop requests are taken by wait_for_end
//   wait_for_end          until a stop request (Ctrl+C, SIGTERM) or a request to end or restart
//   restart_in_place      the program again, on the same port with the same token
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

// True for a restart, false for an end.
bool wait_for_end(const std::atomic<bool>& restart, const std::atomic<bool>& end);

// Returns only when the program could not be started again, with the exit code to end with.
int restart_in_place(const std::filesystem::path& executable, int port, const std::string& token);

extern const char* const kWebPlatformKey;

}  // namespace dw::web
