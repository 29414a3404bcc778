// The Linux implementations of the platform services every shell offers, built together.
#pragma once

#include <filesystem>

#include "platform/environment.hpp"
#include "platform/linux/gio_link_opener.hpp"
#include "platform/linux/gio_process_launcher.hpp"
#include "platform/linux/gio_recycle_bin.hpp"
#include "platform/linux/in_place_installer.hpp"
#include "platform/linux/xdg_autostart.hpp"
#include "platform/linux/xdg_known_folders.hpp"
#include "platform/program_files.hpp"
#include "platform/services.hpp"

namespace dw {

class LinuxServices {
public:
    // `executable` is what launch at login starts and what an update replaces; where it lives
    // decides which desktop files (installed or the build's) the program shows itself with.
    explicit LinuxServices(std::filesystem::path executable)
        : files_(locate_program_files(executable)),
          folders_(environment_),
          autostart_(folders_, executable, files_.icon()),
          installer_(executable) {}
    LinuxServices(const LinuxServices&) = delete;
    LinuxServices& operator=(const LinuxServices&) = delete;

    // The services, with `notifier` where the shell has one (the window does, the web shell not).
    Services services(Notifier* notifier = nullptr) {
        Services s;
        s.environment = &environment_;
        s.folders = &folders_;
        s.links = &links_;
        s.notifier = notifier;
        s.autostart = &autostart_;
        s.recycle_bin = &recycle_bin_;
        s.installer = &installer_;
        s.launcher = &launcher_;
        return s;
    }

    const KnownFolders& folders() const { return folders_; }
    const ProgramFiles& program_files() const { return files_; }
    const Environment& environment() const { return environment_; }

private:
    ProgramFiles files_;
    ProcessEnvironment environment_;
    XdgKnownFolders folders_;
    GioLinkOpener links_;
    XdgAutostart autostart_;
    GioRecycleBin recycle_bin_;
    InPlaceInstaller installer_;
    GioProcessLauncher launcher_;
};

}  // namespace dw
