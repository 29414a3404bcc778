// The system tools as the commands see them: one source of installed applications and one of
// startup items per platform, behind the same two interfaces and record shapes.
//
//   AppCatalog          list_apps, run_uninstaller
//   StartupCatalog      startup_folders, collect_startup_items, set_startup_item_enabled
//   SystemTools         the pair the build chose, with the platform's removal hint
//   platform_system_tools, app_clean_roots   the platform's choice (one source file per platform)
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "common/task_error.hpp"
#include "systools/installed_apps.hpp"
#include "systools/startup_items.hpp"

namespace dw {

struct Services;
class KnownFolders;

class AppCatalog {
public:
    virtual ~AppCatalog() = default;
    // Reads everything afresh; never fails: what cannot be read is skipped.
    virtual AppListing list_apps() const = 0;
    // Starts the uninstall command (or shows the folder it names) without waiting for it;
    // fails with one text for the user.
    virtual Expected<void, std::string> run_uninstaller(const std::string& command) = 0;
};

class StartupCatalog {
public:
    virtual ~StartupCatalog() = default;
    virtual std::vector<StartupFolder> startup_folders() const = 0;
    // Every item, sorted by name (sort_startup_items).
    virtual std::vector<StartupItem> collect_startup_items() const = 0;
    virtual Expected<void, TaskError> set_startup_item_enabled(std::string_view id, bool enabled) = 0;
};

struct SystemTools {
    std::unique_ptr<AppCatalog> apps;
    std::unique_ptr<StartupCatalog> startup;
    std::string finish_hint;  // how the user removes the program once its traces are undone
};

// Built for each call: the sources hold no state between calls.
SystemTools platform_system_tools(const Services& services);

// The folders the clean scope "apps" may remove things from (existing ones only).
std::vector<std::filesystem::path> app_clean_roots(const KnownFolders& folders);

}  // namespace dw
