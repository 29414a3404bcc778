// Startup items on Linux, as the desktop's autostart rules define them: the user's
// "$XDG_CONFIG_HOME/autostart" (with the disabled folder beside its entries) and, read only, the
// "autostart" folders of the system configuration directories ($XDG_CONFIG_DIRS, "/etc/xdg" by
// default). A user entry hides a system entry of the same file name; an entry saying
// "Hidden=true" is listed as switched off. Switching off a user entry that hides a system entry
// leaves an entry with "Hidden=true" in its place, so that the system entry stays off too.
//
//   system_config_dirs        the system configuration directories, most important first
//   describe_linux_startup    what a ".desktop" file lists as
//   hiding_entry_text         the entry that keeps a system entry of its name from starting
//   XdgStartupCatalog         the listing and the switch
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "systools/desktop_entry.hpp"
#include "systools/startup_folder.hpp"
#include "systools/system_tools.hpp"

namespace dw {

// The absolute entries of XDG_CONFIG_DIRS, or "/etc/xdg" when it names none.
std::vector<std::filesystem::path> system_config_dirs(const Environment& env);

std::optional<StartupFileInfo> describe_linux_startup(const std::filesystem::path& file, const std::string& extension);

// "Hidden=true" with the name and command of the entry `kept` (the file name when it has no
// name), marked as written by this program.
std::string hiding_entry_text(const DesktopEntryFields& kept, std::string_view file_name);

class XdgStartupCatalog final : public StartupCatalog {
public:
    XdgStartupCatalog(const KnownFolders& folders, const Environment& env) : folders_(folders), env_(env) {}

    // The user's folder first (when it exists), then each existing system folder, protected.
    std::vector<StartupFolder> startup_folders() const override;
    // A hiding entry whose user entry is kept aside is listed once, as that kept entry.
    std::vector<StartupItem> collect_startup_items() const override;
    // Switching a hiding entry on brings back the entry kept aside, or removes the hiding entry
    // when nothing is kept.
    Expected<void, TaskError> set_startup_item_enabled(std::string_view id, bool enabled) override;

private:
    const KnownFolders& folders_;
    const Environment& env_;
};

}  // namespace dw
