// The Windows implementations of the platform services every shell offers, built together.
#pragma once

#include <filesystem>

#include "platform/service_set.hpp"
#include "platform/windows/installer_launcher.hpp"
#include "platform/windows/run_key_autostart.hpp"
#include "platform/windows/shell_known_folders.hpp"
#include "platform/windows/shell_link_opener.hpp"
#include "platform/windows/shell_process_launcher.hpp"
#include "platform/windows/shell_recycle_bin.hpp"
#include "platform/windows/win32_registry.hpp"

namespace dw {

// The registry is the one Windows keeps beside the set: launch at login writes to it, and the
// shells read it.
struct WindowsServiceTypes : ServiceTypes<Win32Registry, ShellKnownFolders, ShellLinkOpener, RunKeyAutostart,
                                          ShellRecycleBin, InstallerLauncher, ShellProcessLauncher> {
    static Own own(const std::filesystem::path&) { return Own(); }
    static Folders folders(const Environment&) { return Folders(); }
    static Autostart autostart(Own& registry, const KnownFolders&, const std::filesystem::path& executable) {
        return Autostart(registry, executable);
    }
    static Bin recycle_bin(const KnownFolders&) { return Bin(); }
    static Installer installer(const std::filesystem::path&) { return Installer(); }
    static Registry* registry(Own& registry) { return &registry; }
};

using WindowsServices = ServiceSet<WindowsServiceTypes>;

}  // namespace dw
