// Startup items on Windows: the user's Startup folder (with the disabled folder beside its files),
// the user's Run key with Dustwick's DisabledStartup key, and the machine's Run keys of 64-bit and
// 32-bit programs (protected), each entry as Task Manager's mark beside it has it switched.
// Written over the Registry interface and the file-system layer, so it runs everywhere.
//
//   windows_startup_folder      the Startup folder under a roaming application-data folder
//   describe_windows_startup    what a ".lnk", ".url", ".desktop" or ".plist" file lists as
//   RegistryStartupCatalog      the listing and the switch
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/known_folders.hpp"
#include "platform/registry.hpp"
#include "systools/startup_folder.hpp"
#include "systools/system_tools.hpp"

namespace dw {

inline constexpr std::u16string_view kRunKey = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::u16string_view kDisabledStartupKey = u"SOFTWARE\\Dustwick\\DisabledStartup";
inline constexpr std::u16string_view kRun32Key = u"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";

std::filesystem::path windows_startup_folder(const std::filesystem::path& roaming_app_data);

std::optional<StartupFileInfo> describe_windows_startup(const std::filesystem::path& file, const std::string& extension);

class RegistryStartupCatalog final : public StartupCatalog {
public:
    // `registry` may be null: then only the Startup folder is looked at.
    RegistryStartupCatalog(Registry* registry, const KnownFolders& folders) : registry_(registry), folders_(folders) {}

    std::vector<StartupFolder> startup_folders() const override;
    std::vector<StartupItem> collect_startup_items() const override;
    Expected<void, TaskError> set_startup_item_enabled(std::string_view id, bool enabled) override;

private:
    Expected<void, TaskError> switch_registry_entry(std::string_view value_name, bool enabled);

    Registry* registry_;
    const KnownFolders& folders_;
};

}  // namespace dw
