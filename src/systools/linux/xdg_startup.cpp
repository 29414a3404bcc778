#include "systools/linux/xdg_startup.hpp"

#include <set>

#include "fs/file_ops.hpp"
#include "fs/path_query.hpp"
#include "fs/path_text.hpp"
#include "platform/atomic_file.hpp"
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

// Marks the entries written to hide a system entry, so that only those are ever deleted.
constexpr std::string_view kOverrideLine = "X-Dustwick-Hides-System-Entry=true";

bool is_own_override(const stdfs::path& file) {
    auto bytes = dw::fs::read_small_file(file, kMaxEntryBytes);
    if (!bytes) return false;
    std::size_t start = 0;
    while (start <= bytes->size()) {
        std::size_t end = bytes->find('\n', start);
        if (end == std::string::npos) end = bytes->size();
        std::string_view line(bytes->data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line == kOverrideLine) return true;
        start = end + 1;
    }
    return false;
}

// The folder that holds the user's own entries, when `file` lies directly in it.
const StartupFolder* user_folder_of(const std::vector<StartupFolder>& folders, const stdfs::path& file) {
    for (const auto& folder : folders)
        if (!folder.is_protected && file.has_filename() && file.parent_path() == folder.path &&
            file.filename() != stdfs::path(kDisabledFolderName))
            return &folder;
    return nullptr;
}

bool system_entry_named(const std::vector<StartupFolder>& folders, const stdfs::path& name) {
    for (const auto& folder : folders) {
        if (!folder.is_protected) continue;
        auto found = dw::fs::read_attributes_following(folder.path / name);
        if (found && found->kind == dw::fs::EntryKind::File) return true;
    }
    return false;
}

// A string value of the entry format: backslashes and line breaks escaped.
std::string string_value(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

}  // namespace

std::string hiding_entry_text(const DesktopEntryFields& kept, std::string_view file_name) {
    std::string text = "[Desktop Entry]\nType=Application\n";
    // Name and Exec are the kept entry's values as written there, so already in the entry format.
    text += "Name=" + (kept.name ? *kept.name : string_value(file_name)) + "\n";
    if (kept.exec) text += "Exec=" + *kept.exec + "\n";
    text += "Hidden=true\n";
    text += std::string(kOverrideLine) + "\n";
    return text;
}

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
        auto listed = list_startup_folder(folder, describe_linux_startup);
        std::set<stdfs::path> kept_aside;
        for (const auto& item : listed) {
            const stdfs::path path = dw::fs::path_from_text(std::string(item.path));
            if (path.parent_path().filename() == stdfs::path(kDisabledFolderName)) kept_aside.insert(path.filename());
        }
        for (auto& item : listed) {
            const stdfs::path path = dw::fs::path_from_text(std::string(item.path));
            const bool in_disabled_folder = path.parent_path().filename() == stdfs::path(kDisabledFolderName);
            if (!in_disabled_folder) {
                if (!taken.insert(path.filename()).second) continue;
                // An entry that hides a system entry while the user's own is kept aside is one
                // item with that kept entry: listing it too would show the item twice.
                if (!item.enabled && kept_aside.count(path.filename())) continue;
            }
            items.push_back(std::move(item));
        }
    }
    sort_startup_items(items);
    return items;
}

Expected<void, TaskError> XdgStartupCatalog::set_startup_item_enabled(std::string_view id, bool enabled) {
    const auto folders = startup_folders();
    const stdfs::path path = dw::fs::path_from_text(std::string(id));
    const StartupFolder* user = user_folder_of(folders, path);
    // An entry that hides itself is already off where it lies: moving it aside would not change
    // that, and would uncover a system entry of the same name that it may be there to hide.
    const auto keeps_itself_off = [](const stdfs::path& file) { return read_entry(file).switched_off; };

    if (enabled) {
        if (user && is_own_override(path)) {
            // The override stands for an entry kept aside: bring that back in its place, or,
            // when it is gone, take the override away so that the system entry starts again.
            const stdfs::path kept = user->path / stdfs::path(kDisabledFolderName) / path.filename();
            if (dw::fs::read_attributes(kept)) return switch_startup_file(folders, dw::fs::path_to_text(kept), true);
            if (auto removed = dw::fs::delete_file(path); !removed) return fail(TaskError::io(removed.error()));
            return {};
        }
        return switch_startup_file(folders, id, true, keeps_itself_off);
    }

    // Moving a user entry aside uncovers a system entry of the same name, which would then start
    // although the item says off: an entry with Hidden=true takes the user entry's place instead.
    DesktopEntryFields kept;
    bool hide_system_entry = false;
    if (user && dw::fs::read_attributes(path)) {
        kept = read_entry(path);
        hide_system_entry = !kept.switched_off && system_entry_named(folders, path.filename());
    }
    if (auto switched = switch_startup_file(folders, id, false, keeps_itself_off); !switched || !hide_system_entry)
        return switched;
    auto written = write_file_atomically(path, hiding_entry_text(kept, dw::fs::path_to_text(path.filename())));
    if (!written) {
        // Without the override the item would not be off: put the entry back as it was.
        const stdfs::path aside = user->path / stdfs::path(kDisabledFolderName) / path.filename();
        (void)switch_startup_file(folders, dw::fs::path_to_text(aside), true);
        return fail(TaskError::io(written.error()));
    }
    return {};
}

}  // namespace dw
