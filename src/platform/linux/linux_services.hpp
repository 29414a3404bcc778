// The Linux implementations of the platform services every shell offers, built together.
#pragma once

#include <filesystem>

#include "platform/linux/freedesktop_trash.hpp"
#include "platform/linux/gio_link_opener.hpp"
#include "platform/linux/gio_process_launcher.hpp"
#include "platform/linux/in_place_installer.hpp"
#include "platform/linux/xdg_autostart.hpp"
#include "platform/linux/xdg_known_folders.hpp"
#include "platform/program_files.hpp"
#include "platform/service_set.hpp"

namespace dw {

// Where the executable lives decides which desktop files (installed or the build's) the program
// shows itself with, at login too; an update replaces the executable itself.
struct LinuxServiceTypes : ServiceTypes<ProgramFiles, XdgKnownFolders, GioLinkOpener, XdgAutostart, FreedesktopTrash,
                                        InPlaceInstaller, GioProcessLauncher> {
    static Own own(const std::filesystem::path& executable) { return locate_program_files(executable); }
    static Folders folders(const Environment& environment) { return Folders(environment); }
    static Autostart autostart(const Own& files, const KnownFolders& folders, const std::filesystem::path& executable) {
        return Autostart(folders, executable, files.icon());
    }
    static Bin recycle_bin(const KnownFolders& folders) { return Bin(folders); }
    static Installer installer(const std::filesystem::path& executable) { return Installer(executable); }
    static Registry* registry(const Own&) { return nullptr; }
};

class LinuxServices : public ServiceSet<LinuxServiceTypes> {
public:
    using ServiceSet::ServiceSet;

    const ProgramFiles& program_files() const { return own(); }
};

}  // namespace dw
