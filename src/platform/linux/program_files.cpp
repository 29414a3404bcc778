#include "platform/program_files.hpp"

#include <system_error>

namespace dw {
namespace fs = std::filesystem;

namespace {

bool is_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

fs::path scalable_icon(const fs::path& share, const std::string& id) {
    return share / "icons" / "hicolor" / "scalable" / "apps" / (id + ".svg");
}

// The nearest folder above the executable that CMake configured, if any.
std::optional<fs::path> build_folder_of(const fs::path& executable) {
    std::error_code ec;
    for (fs::path dir = executable.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (fs::exists(dir / "CMakeCache.txt", ec)) return dir;
        if (dir == dir.root_path()) break;
    }
    return std::nullopt;
}

}  // namespace

ProgramLayout built_in_program_layout() {
    return {DUSTWICK_DESKTOP_ID, DUSTWICK_BUILD_SHARE_DIR};
}

std::string ProgramFiles::icon() const {
    if (!icon_file) return {};
    return installed() ? desktop_id : icon_file->string();
}

ProgramFiles locate_program_files(const fs::path& executable, const ProgramLayout& layout) {
    ProgramFiles found;
    found.desktop_id = layout.desktop_id;
    if (executable.empty() || layout.desktop_id.empty()) return found;

    // An installed copy needs both its menu entry and its icon: a bin folder elsewhere (a copy
    // dropped into ~/bin, say) gets nothing from a share folder beside it that is not ours.
    const fs::path share = executable.parent_path().parent_path() / "share";
    const fs::path installed_icon = scalable_icon(share, layout.desktop_id);
    if (is_file(share / "applications" / (layout.desktop_id + ".desktop")) &&
        is_file(installed_icon)) {
        found.origin = ProgramFiles::Origin::Installed;
        found.icon_file = installed_icon;
        return found;
    }

    if (auto build = build_folder_of(executable)) {
        const fs::path build_icon = scalable_icon(*build / layout.build_share, layout.desktop_id);
        if (is_file(build_icon)) {
            found.origin = ProgramFiles::Origin::Build;
            found.icon_file = build_icon;
        }
    }
    return found;
}

}  // namespace dw
