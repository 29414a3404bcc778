// The program's own desktop files (the id of its menu entry and its icon), found from where the
// running executable lives: the installed copies when it runs from a package, the build's when
// it runs from the build folder. What the window, the tray, notifications and the login entry
// show comes from here.
//
//   ProgramLayout             the desktop id and where a build keeps the files, fixed by the build
//   ProgramFiles              which copy was found, the desktop id and the icon
//   locate_program_files      decides from the executable's path
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace dw {

struct ProgramLayout {
    std::string desktop_id;  // the menu entry's name without ".desktop"; also the icon's name
    std::filesystem::path build_share;  // the build's data folder, relative to the build folder
};

// The layout this program was built with.
ProgramLayout built_in_program_layout();

struct ProgramFiles {
    enum class Origin {
        Installed,  // <prefix>/bin/<program> beside <prefix>/share with our menu entry and icon
        Build,      // inside a build folder that has rendered our icon
        None,       // neither: the program shows no icon of its own
    };
    Origin origin = Origin::None;
    std::string desktop_id;
    std::optional<std::filesystem::path> icon_file;  // the scalable icon, whichever copy it is

    bool installed() const { return origin == Origin::Installed; }
    // The icon as a desktop entry or a notification names it: the theme name when installed
    // (so the theme's own sizes are used), the full path from a build, empty without one.
    std::string icon() const;
};

ProgramFiles locate_program_files(const std::filesystem::path& executable,
                                  const ProgramLayout& layout = built_in_program_layout());

}  // namespace dw
