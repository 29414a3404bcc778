// The Windows implementations of the platform services every shell offers, built together.
#pragma once

#include <filesystem>

#include "platform/environment.hpp"
#include "platform/services.hpp"
#include "platform/windows/installer_launcher.hpp"
#include "platform/windows/run_key_autostart.hpp"
#include "platform/windows/shell_known_folders.hpp"
#include "platform/windows/shell_link_opener.hpp"
#include "platform/windows/shell_process_launcher.hpp"
#include "platform/windows/shell_recycle_bin.hpp"
#include "platform/windows/win32_registry.hpp"

namespace dw {

class WindowsServices {
public:
    // `executable` is what launch at login starts.
    explicit WindowsServices(std::filesystem::path executable) : autostart_(registry_, std::move(executable)) {}
    WindowsServices(const WindowsServices&) = delete;
    WindowsServices& operator=(const WindowsServices&) = delete;

    // The services, with `notifier` where the shell has one.
    Services services(Notifier* notifier = nullptr) {
        Services s;
        s.environment = &environment_;
        s.folders = &folders_;
        s.links = &links_;
        s.notifier = notifier;
        s.autostart = &autostart_;
        s.recycle_bin = &recycle_bin_;
        s.installer = &installer_;
        s.registry = &registry_;
        s.launcher = &launcher_;
        return s;
    }

    const KnownFolders& folders() const { return folders_; }
    const Environment& environment() const { return environment_; }

private:
    ProcessEnvironment environment_;
    ShellKnownFolders folders_;
    ShellLinkOpener links_;
    Win32Registry registry_;
    RunKeyAutostart autostart_;
    ShellRecycleBin recycle_bin_;
    InstallerLauncher installer_;
    ShellProcessLauncher launcher_;
};

// The full path of the running program (GetModuleFileNameW).
std::filesystem::path current_executable();

}  // namespace dw
