#include "systools/linux/xdg_startup.hpp"

#include <set>

#include "fs/file_ops.hpp"
#include "fs/path_query.hpp"
#include "fs/path_text.hpp"
#include "systools/desktop_entry.hpp"

namespace dw {
namespace stdfs = std::filesystem;

namespace {

constexpr std::string_view kUserLabel = "Startup folder";
constexpr std::string_view kSystemLabel = "Startup folder (all users)";
constexpr std::uint64_t kMaxEntryBytes = 1 << 20;

DesktopEntryFields read_entry(const stdfs::path& file) {
    auto bytes = dw::fs::read_small_file(file, kMaxEntryBytes);
    return read_desktop_entry(bytes ? *bytes : std::string());
}

}  // namespace

std::vector<stdfs::path> system_config_dirs(const Environment& env) {
    std::vector<stdfs::path> dirs;
    if (auto value = env.get("XDG_CONFIG_DIRS")) {
        std::size_t start = 0;
        while (start <= value->size()) {
            std::size_t end = value->find(':', start);
            if (end == std::string::npos) end = value->size();
            stdfs::path dir(value->substr(start, end - start));
            // Relative entries are ignored, as the base-directory rules say.
            if (dir.is_absolute()) dirs.push_back(dir);
            start = end + 1;
        }
    }
    if (dirs.empty()) dirs.emplace_back("/etc/xdg");
    return dirs;
}

std::optional<StartupFileInfo> describe_linux_startup(const stdfs::path& file, const std::string& extension) {
    if (extension != "desktop") return std::nullopt;
    auto fields = read_entry(file);
    return StartupFileInfo{fields.name.value_or(dw::fs::path_to_text(file.filename())), fields.exec.value_or(""),
                           fields.switched_off};
}

std::vector<StartupFolder> XdgStartupCatalog::startup_folders() const {
    std::vector<StartupFolder> folders;
    if (auto config = folders_.find(KnownFolder::RoamingAppData)) {
        const auto user = *config / "autostart";
        if (dw::fs::is_existing_directory(user)) folders.push_back({user, std::string(kUserLabel), false});
    }
    for (const auto& dir : system_config_dirs(env_)) {
        const auto system = dir / "autostart";
        if (dw::fs::is_existing_directory(system)) folders.push_back({system, std::string(kSystemLabel), true});
    }
    return folders;
}

std::vector<StartupItem> XdgStartupCatalog::collect_startup_items() const {
    std::vector<StartupItem> items;
    // File names already taken by a more important folder: the entry there is the one that counts.
    std::set<stdfs::path> taken;
    for (const auto& folder : startup_folders()) {
        for (auto& item : list_startup_folder(folder, describe_linux_startup)) {
            const stdfs::path path = dw::fs::path_from_text(std::string(item.path));
            const bool in_disabled_folder = path.parent_path().filename() == stdfs::path(kDisabledFolderName);
            if (!in_disabled_folder && !taken.insert(path.filename()).second) continue;
            items.push_back(std::move(item));
        }
    }
    sort_startup_items(items);
    return items;
}

Expected<void, TaskError> XdgStartupCatalog::set_startup_item_enabled(std::string_view id, bool enabled) {
    // An entry that hides itself is already off where it lies: moving it aside would not change
    // that, and would uncover a system entry of the same name that it may be there to hide.
    return switch_startup_file(startup_folders(), id, enabled,
                               [](const stdfs::path& file) { return read_entry(file).switched_off; });
}

}  // namespace dw
