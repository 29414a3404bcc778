// The updater as the page reaches it through a shell's channel, the same in every shell:
//
//   "shell:check_update"          no arguments; the offer {version, currentVersion, date, body},
//                                 or null when no newer version is offered
//   "shell:download_and_install"  {"version"}: fetches the description again, and when it still
//                                 offers that version downloads its installer (reporting each
//                                 step as an "update-download" event), verifies it and installs it;
//                                 null when done
//
// The work runs on threads of its own, never on the caller's; stop() ends it promptly.
#pragma once

#include <atomic>
#include <functional>
#include <string_view>

#include "bridge/command_bridge.hpp"
#include "bridge/event_hub.hpp"
#include "bridge/task_pool.hpp"
#include "platform/update_installer.hpp"
#include "update/update_config.hpp"

namespace dw {

inline constexpr const char* kShellCheckUpdate = "shell:check_update";
inline constexpr const char* kShellDownloadAndInstall = "shell:download_and_install";
inline constexpr const char* kUpdateDownloadEvent = "update-download";

class UpdateShell {
  public:
    // `end_program` is called after the reply when an installer has taken over (Windows).
    UpdateShell(UpdateConfig config, UpdateInstaller* installer, EventHub& events,
                std::function<void()> end_program);
    ~UpdateShell();
    UpdateShell(const UpdateShell&) = delete;
    UpdateShell& operator=(const UpdateShell&) = delete;

    static bool handles(std::string_view command);

    // `reply` is called exactly once, from a thread of the updater's.
    void call(std::string_view command, const Json& args, ReplyFn reply);

    // Stops running downloads at their next check and waits for every thread. Later calls fail.
    void stop();

  private:
    CommandOutcome check();
    CommandOutcome download_and_install(const std::string& version);

    UpdateConfig config_;
    UpdateInstaller* installer_;
    EventHub& events_;
    std::function<void()> end_program_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> installing_{false};
    BlockingRunner threads_;
};

}  // namespace dw
