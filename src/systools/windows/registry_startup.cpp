#include "systools/windows/registry_startup.hpp"

#include "fs/file_ops.hpp"
#include "fs/path_query.hpp"
#include "fs/path_text.hpp"
#include "fs/utf16.hpp"
#include "systools/desktop_entry.hpp"
#include "systools/property_list.hpp"
#include "systools/windows/registry_rules.hpp"
#include "systools/windows/startup_approved.hpp"

namespace dw {
namespace {

constexpr std::string_view kStartupFolderLabel = "Startup folder";
constexpr std::string_view kUserSource = "Registry (current user)";
constexpr std::string_view kMachineSource = "Registry (all users)";
// Startup files larger than this are not read; they list as if empty.
constexpr std::uint64_t kMaxStartupFileBytes = 1 << 20;

std::string run_key_path(std::string_view hive, std::u16string_view key = kRunKey) {
    return std::string(hive) + "\\" + dw::fs::utf16::to_utf8(key);
}

// A Startup folder entry's mark is named after the file.
std::u16string mark_name_of(const std::filesystem::path& file) {
    return registry::utf16_of(dw::fs::path_to_text(file.filename()));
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
    const ApprovedMarks folder_marks(registry_, kApprovedStartupFolder);
    auto describe = [&](const std::filesystem::path& file, const std::string& extension) {
        auto info = describe_windows_startup(file, extension);
        if (info && folder_marks.switched_off(mark_name_of(file))) info->switched_off = true;
        return info;
    };
    for (const auto& folder : startup_folders()) {
        auto found = list_startup_folder(folder, describe);
        items.insert(items.end(), found.begin(), found.end());
    }
    if (registry_) {
        struct Place {
            RegistryHive hive;
            std::u16string_view key;
            RegistryView view;
            const ApprovedPlace* marks;  // none: every entry there is off
            std::string_view id_prefix;
            std::string_view source;
            std::string path;
            bool is_protected;
        };
        const Place places[] = {
            {RegistryHive::CurrentUser, kRunKey, RegistryView::Native, &kApprovedUserRun, "reg:", kUserSource,
             run_key_path("HKCU"), false},
            // Listed with the Run key's path: the key the entry belongs to, not the one holding it.
            {RegistryHive::CurrentUser, kDisabledStartupKey, RegistryView::Native, nullptr, "reg:", kUserSource,
             run_key_path("HKCU"), false},
            {RegistryHive::LocalMachine, kRunKey, RegistryView::Force64, &kApprovedMachineRun, "reg-machine:",
             kMachineSource, run_key_path("HKLM"), true},
            // The 32-bit programs' entries: a prefix of their own, as a name may be in both keys.
            {RegistryHive::LocalMachine, kRunKey, RegistryView::Force32, &kApprovedMachineRun32, "reg-machine32:",
             kMachineSource, run_key_path("HKLM", kRun32Key), true},
        };
        for (const auto& place : places) {
            auto key = registry_->open_key(place.hive, place.key, RegistryAccess::Read, place.view);
            if (!key) continue;
            const std::optional<ApprovedMarks> marks =
                place.marks ? std::optional<ApprovedMarks>(std::in_place, registry_, *place.marks) : std::nullopt;
            registry::for_each_value(**key, [&](const RegistryEntry& entry) {
                const std::string name = dw::fs::utf16::to_utf8(entry.name);
                StartupItem item{std::string(place.id_prefix) + name, name, place.path, std::string(place.source),
                                 registry::listed_text(entry.value), true, place.is_protected};
                item.kept_aside = !marks;
                item.enabled = marks && !marks->switched_off(entry.name);
                items.push_back(std::move(item));
            });
        }
    }
    sort_startup_items(items);
    return items;
}

Expected<void, TaskError> RegistryStartupCatalog::set_startup_item_enabled(std::string_view id, bool enabled) {
    constexpr std::string_view kUserPrefix = "reg:";
    if (id.substr(0, kUserPrefix.size()) == kUserPrefix) return switch_registry_entry(id.substr(kUserPrefix.size()), enabled);
    // Every other id, "reg-machine:" and "reg-machine32:" ones included, is taken as a file's path.
    const ApprovedMarks folder_marks(registry_, kApprovedStartupFolder);
    auto switched = switch_startup_file(startup_folders(), id, enabled, [&](const std::filesystem::path& file) {
        return folder_marks.switched_off(mark_name_of(file));
    });
    if (!switched || !enabled || !registry_) return switched;
    // Back in the folder, or there all along but kept off by Task Manager: its mark must say on,
    // or Windows would still skip it at login.
    const auto name = mark_name_of(dw::fs::path_from_text(std::string(id)));
    if (auto cleared = clear_switched_off_mark(*registry_, kApprovedStartupFolder, name); !cleared)
        return fail(TaskError::io(cleared.error().text));
    return {};
}

Expected<void, TaskError> RegistryStartupCatalog::switch_registry_entry(std::string_view value_name, bool enabled) {
    if (!registry_) return fail(TaskError::io(RegistryError::not_found().text));
    const std::u16string name = registry::utf16_of(value_name);
    const std::u16string_view source_path = enabled ? kDisabledStartupKey : kRunKey;
    const std::u16string_view target_path = enabled ? kRunKey : kDisabledStartupKey;
    constexpr auto kMoveRights = RegistryAccess::Read | RegistryAccess::SetValue | RegistryAccess::CreateSubKey;

    auto source = registry_->open_key(RegistryHive::CurrentUser, source_path, kMoveRights);
    Expected<RegistryValue, RegistryError> value =
        source ? (*source)->query_value(name) : Expected<RegistryValue, RegistryError>(fail(source.error()));
    if (enabled && !value && value.error().status == RegistryStatus::NotFound) {
        // Not kept aside by Dustwick: it may still be in Run, switched off by Task Manager.
        auto run = registry_->open_key(RegistryHive::CurrentUser, kRunKey, RegistryAccess::Read);
        if (run && (*run)->query_value(name)) {
            if (auto cleared = clear_switched_off_mark(*registry_, kApprovedUserRun, name); !cleared)
                return fail(TaskError::io(cleared.error().text));
            return {};
        }
    }
    if (!value) return fail(TaskError::io(value.error().text));
    // Already off where it lies: moving it aside would only hide it from Task Manager, which
    // can switch it back on.
    if (!enabled && ApprovedMarks(registry_, kApprovedUserRun).switched_off(name)) return {};
    auto text = registry::require_units(*value);
    if (!text) return fail(TaskError::io(text.error().text));
    // Task Manager's mark goes first: a failure then leaves the entry aside, off for both tools.
    if (enabled) {
        if (auto cleared = clear_switched_off_mark(*registry_, kApprovedUserRun, name); !cleared)
            return fail(TaskError::io(cleared.error().text));
    }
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
