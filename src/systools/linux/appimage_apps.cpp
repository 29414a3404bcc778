#include "systools/linux/appimage_apps.hpp"

#include <map>

#include "fs/file_ops.hpp"
#include "fs/file_time.hpp"
#include "fs/list_children.hpp"
#include "fs/lowercase.hpp"
#include "fs/path_text.hpp"
#include "systools/desktop_entry.hpp"

namespace dw {
namespace stdfs = std::filesystem;

namespace {

constexpr std::uint64_t kMaxEntryBytes = 1 << 20;

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

struct MenuEntry {
    stdfs::path path;
    std::uint64_t bytes = 0;
    DesktopEntryFields fields;
};

// Menu entries by the program their Exec starts.
std::multimap<std::string, MenuEntry> entries_by_program(const stdfs::path& folder) {
    std::multimap<std::string, MenuEntry> out;
    auto children = dw::fs::list_children(folder);
    if (!children) return out;
    for (const auto& child : *children) {
        if (child.error || child.attributes.kind != dw::fs::EntryKind::File) continue;
        if (!ends_with(dw::fs::path_to_text(child.name), ".desktop")) continue;
        auto bytes = dw::fs::read_small_file(child.path, kMaxEntryBytes);
        if (!bytes) continue;
        MenuEntry entry{child.path, child.attributes.size, read_desktop_entry(*bytes)};
        if (!entry.fields.exec) continue;
        if (auto program = desktop_exec_program(*entry.fields.exec)) out.emplace(*program, std::move(entry));
    }
    return out;
}

}  // namespace

std::vector<InstalledApp> list_appimages(const stdfs::path& applications, const std::optional<stdfs::path>& menu_entries) {
    std::vector<InstalledApp> apps;
    auto children = dw::fs::list_children(applications);
    if (!children) return apps;
    const auto entries = menu_entries ? entries_by_program(*menu_entries) : std::multimap<std::string, MenuEntry>{};
    const auto now = dw::fs::now_file_time();
    for (const auto& child : *children) {
        // Only plain files: a link here would offer what it points to for cleaning.
        if (child.error || child.attributes.kind != dw::fs::EntryKind::File) continue;
        const std::string file_name = dw::fs::path_to_text(child.name);
        if (!ends_with(dw::fs::lowercase_name(file_name), ".appimage")) continue;

        InstalledApp app;
        app.id = dw::fs::path_to_text(child.path);
        app.name = file_name.substr(0, file_name.size() - std::string_view(".appimage").size());
        app.path = app.id;
        app.app_bytes = child.attributes.size;
        app.modified_days_ago = dw::fs::whole_days_between(child.attributes.last_write, now);
        bool named = false;
        auto [first, last] = entries.equal_range(child.path.string());
        for (auto it = first; it != last; ++it) {
            const MenuEntry& entry = it->second;
            if (!named && entry.fields.name) {
                app.name = *entry.fields.name;
                named = true;
            }
            if (app.version == "Unknown" && entry.fields.appimage_version) app.version = *entry.fields.appimage_version;
            app.leftovers.push_back(AppLeftover{entry.path, entry.bytes, 1, false});
            app.leftover_bytes += entry.bytes;
        }
        app.removable = true;  // by cleaning: the page removes "path" and the leftovers
        apps.push_back(std::move(app));
    }
    return apps;
}

}  // namespace dw
