#include "systools/windows/registry_startup.hpp"

#include "fs/file_ops.hpp"
#include "fs/path_query.hpp"
#include "fs/path_text.hpp"
#include "fs/utf16.hpp"
#include "systools/desktop_entry.hpp"
#include "systools/property_list.hpp"
#include "systools/windows/registry_rules.hpp"

namespace dw {
namespace {

constexpr std::string_view kStartupFolderLabel = "Startup folder";
constexpr std::string_view kUserSource = "Registry (current user)";
constexpr std::string_view kMachineSource = "Registry (all users)";
// Startup files larger than this are not read; they list as if empty.
constexpr std::uint64_t kMaxStartupFileBytes = 1 << 20;

std::string run_key_path(std::string_view hive) {
    return std::string(hive) + "\\" + dw::fs::utf16::to_utf8(kRunKey);
}

std::string file_bytes(const std::filesystem::path& file) {
    auto bytes = dw::fs::read_small_file(file, kMaxStartupFileBytes);
    return bytes ? std::move(*bytes) : std::string();
}

}  // namespace

std::filesystem::path windows_startup_folder(const std::filesystem::path& roaming_app_data) {
    return roaming_app_data / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Startup";
}

std::optional<StartupFileInfo> describe_windows_startup(const std::filesystem::path& file, const std::string& extension) {
    const std::string whole_name = dw::fs::path_to_text(file.filename());
    if (extension == "lnk" || extension == "url")
        return StartupFileInfo{dw::fs::path_to_text(file.stem()), dw::fs::path_to_text(file), false};
    if (extension == "desktop") {
        auto fields = read_desktop_entry(file_bytes(file));
        return StartupFileInfo{fields.name.value_or(whole_name), fields.exec.value_or(""), false};
    }
    if (extension == "plist") {
        auto list = read_startup_property_list(file_bytes(file));
        if (!list) return StartupFileInfo{whole_name, "", false};
        return StartupFileInfo{list->label.value_or(whole_name), list->command, false};
    }
    return std::nullopt;
}

std::vector<StartupFolder> RegistryStartupCatalog::startup_folders() const {
    auto roaming = folders_.find(KnownFolder::RoamingAppData);
    if (!roaming) return {};
    auto folder = windows_startup_folder(*roaming);
    if (!dw::fs::is_existing_directory(folder)) return {};
    return {StartupFolder{folder, std::string(kStartupFolderLabel), false}};
}

std::vector<StartupItem> RegistryStartupCatalog::collect_startup_items() const {
    std::vector<StartupItem> items;
    for (const auto& folder : startup_folders()) {
        auto found = list_startup_folder(folder, describe_windows_startup);
        items.insert(items.end(), found.begin(), found.end());
    }
    if (registry_) {
        struct Place {
            RegistryHive hive;
            std::u16string_view key;
            std::string_view id_prefix;
            std::string_view source;
            std::string path;
            bool enabled;
            bool is_protected;
        };
        const Place places[] = {
            {RegistryHive::CurrentUser, kRunKey, "reg:", kUserSource, run_key_path("HKCU"), true, false},
            // Listed with the Run key's path: the key the entry belongs to, not the one holding it.
            {RegistryHive::CurrentUser, kDisabledStartupKey, "reg:", kUserSource, run_key_path("HKCU"), false, false},
            {RegistryHive::LocalMachine, kRunKey, "reg-machine:", kMachineSource, run_key_path("HKLM"), true, true},
        };
        for (const auto& place : places) {
            auto key = registry_->open_key(place.hive, place.key, RegistryAccess::Read);
            if (!key) continue;
            registry::for_each_value(**key, [&](const RegistryEntry& entry) {
                const std::string name = dw::fs::utf16::to_utf8(entry.name);
                items.push_back(StartupItem{std::string(place.id_prefix) + name, name, place.path,
                                            std::string(place.source), registry::listed_text(entry.value),
                                            place.enabled, place.is_protected});
            });
        }
    }
    sort_startup_items(items);
    return items;
}

Expected<void, TaskError> RegistryStartupCatalog::set_startup_item_enabled(std::string_view id, bool enabled) {
    constexpr std::string_view kUserPrefix = "reg:";
    if (id.substr(0, kUserPrefix.size()) == kUserPrefix) return switch_registry_entry(id.substr(kUserPrefix.size()), enabled);
    // Every other id, "reg-machine:" ones included, is taken as a file's path.
    return switch_startup_file(startup_folders(), id, enabled);
}

Expected<void, TaskError> RegistryStartupCatalog::switch_registry_entry(std::string_view value_name, bool enabled) {
    if (!registry_) return fail(TaskError::io(RegistryError::not_found().text));
    const std::u16string name = registry::utf16_of(value_name);
    const std::u16string_view source_path = enabled ? kDisabledStartupKey : kRunKey;
    const std::u16string_view target_path = enabled ? kRunKey : kDisabledStartupKey;

    auto source = registry_->open_key(RegistryHive::CurrentUser, source_path,
                                      RegistryAccess::Read | RegistryAccess::SetValue | RegistryAccess::CreateSubKey);
    if (!source) return fail(TaskError::io(source.error().text));
    auto value = (*source)->query_value(name);
    if (!value) return fail(TaskError::io(value.error().text));
    auto text = registry::require_units(*value);
    if (!text) return fail(TaskError::io(text.error().text));
    auto target = registry_->create_key(RegistryHive::CurrentUser, target_path, RegistryAccess::All);
    if (!target) return fail(TaskError::io(target.error().text));
    // Written first and deleted second: a failure in between leaves the entry in both keys,
    // never in neither.
    if (auto written = (*target)->set_string(name, *text); !written)
        return fail(TaskError::io(written.error().text));
    if (auto deleted = (*source)->delete_value(name); !deleted) return fail(TaskError::io(deleted.error().text));
    return {};
}

}  // namespace dw
