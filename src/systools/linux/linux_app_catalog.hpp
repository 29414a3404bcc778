// Installed applications on Linux: Flatpak applications (removed by Flatpak) and AppImages in
// "~/Applications" (removed by cleaning). Programs installed by the system's package manager are
// not listed: removing them needs administrator rights and the package manager's own checks of
// what depends on them, which a disk cleaner should not second-guess.
//
//   LinuxAppCatalog            list_apps, run_uninstaller
//   split_posix_command        an uninstall command as an argument vector
//   last_output_line           the last thing a program said before it ended
//   removal_failure_text       what the user reads when Flatpak could not remove an application
//   linux_app_clean_roots      the folders the listing offers to clean
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/known_folders.hpp"
#include "platform/process_launcher.hpp"
#include "systools/system_tools.hpp"

namespace dw {

inline constexpr std::string_view kLinuxAppsNote =
    "Flatpak applications are removed with Flatpak, AppImages by cleaning; system packages are left to the package "
    "manager.";

// Words as a POSIX shell splits them (quotes and backslashes undone), with nothing expanded or
// interpreted: operators, variables and globs stay literal text. Fails with a text for the user.
Expected<std::vector<std::string>, std::string> split_posix_command(const std::string& text);

// The last line of `output` that is not blank, trimmed; a line ends at a line feed or a carriage
// return. Bytes that are not UTF-8 are replaced.
std::string last_output_line(std::string_view output);

// How the program ended and, when it said anything, its last line.
std::string removal_failure_text(const ProgramEnd& end);

// "~/Applications" (AppImages), "~/.var/app" (Flatpak data folders) and the user's menu-entry
// folder, those that exist. Nothing above them.
std::vector<std::filesystem::path> linux_app_clean_roots(const KnownFolders& folders);

class LinuxAppCatalog final : public AppCatalog {
public:
    // `launcher` may be null: then nothing can be started.
    LinuxAppCatalog(const KnownFolders& folders, ProcessLauncher* launcher) : folders_(folders), launcher_(launcher) {}

    AppListing list_apps() const override;
    // A "flatpak" command is waited for, and fails with how it ended and its last line; any other
    // program is started without waiting.
    Expected<void, std::string> run_uninstaller(const std::string& command) override;

private:
    const KnownFolders& folders_;
    ProcessLauncher* launcher_;
};

}  // namespace dw
