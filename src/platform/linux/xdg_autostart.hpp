// Launch at login on Linux: a desktop entry in $XDG_CONFIG_HOME/autostart/.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/autostart.hpp"
#include "platform/known_folders.hpp"

namespace dw {

class XdgAutostart final : public Autostart {
public:
    // `executable` is the program to start; `folders` gives the configuration folder; `icon` is
    // the entry's icon (a theme name or a full path), none when empty.
    XdgAutostart(const KnownFolders& folders, std::filesystem::path executable,
                 std::string icon = {})
        : folders_(folders), executable_(std::move(executable)), icon_(std::move(icon)) {}

    Expected<void, std::string> enable() override;
    Expected<void, std::string> disable() override;

    std::optional<std::filesystem::path> entry_path() const;

private:
    const KnownFolders& folders_;
    std::filesystem::path executable_;
    std::string icon_;
};

// The desktop entry text that starts `executable` with no arguments, shown with `icon` unless
// that is empty.
std::string autostart_entry_text(const std::filesystem::path& executable,
                                 std::string_view icon = {});

// The executable a process's "/proc/PID/exe" link names. A file replaced while it runs (a package
// upgrade) is named "PATH (deleted)"; the path is given without that mark when a file is there
// again, since that file is what a login entry or a restart must start.
std::filesystem::path executable_from_link(const std::filesystem::path& link);

}  // namespace dw
