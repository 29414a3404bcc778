// Desktop notifications on Linux through the freedesktop notification service (libnotify).
#pragma once

#include <mutex>
#include <string>

#include "common/result.hpp"
#include "platform/notifier.hpp"
#include "platform/program_files.hpp"

namespace dw {

class LibnotifyNotifier final : public Notifier {
public:
    LibnotifyNotifier() = default;
    ~LibnotifyNotifier() override;
    LibnotifyNotifier(const LibnotifyNotifier&) = delete;
    LibnotifyNotifier& operator=(const LibnotifyNotifier&) = delete;

    // Names the program to the notification service, shown with the icon of `files` and, when
    // installed, tied to its menu entry. Fails when the library cannot start.
    Expected<void, std::string> init(const std::string& app_name, const ProgramFiles& files = {});

    // Safe from any thread; blocks until the service has taken the notification.
    Expected<void, std::string> notify(const std::string& title, const std::string& body) override;

private:
    // The library keeps its connection to the service in shared state of its own.
    std::mutex mutex_;
    bool initialised_ = false;
    std::string icon_;        // a theme name or a file:// address; none when empty
    std::string desktop_id_;  // only for the installed program, whose menu entry exists
};

}  // namespace dw
