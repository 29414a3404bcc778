// The system tools of a Windows build: the registry's uninstall keys, Run keys and the user's
// Startup folder.
#include "fs/path_query.hpp"
#include "platform/known_folders.hpp"
#include "platform/services.hpp"
#include "systools/prepare_uninstall.hpp"
#include "systools/system_tools.hpp"
#include "systools/windows/registry_apps.hpp"
#include "systools/windows/registry_startup.hpp"

namespace dw {

SystemTools platform_system_tools(const Services& services) {
    SystemTools tools;
    tools.apps = std::make_unique<RegistryAppCatalog>(services.registry, services.launcher, *services.environment);
    tools.startup = std::make_unique<RegistryStartupCatalog>(services.registry, *services.folders);
    tools.finish_hint = std::string(kWindowsFinishHint);
    return tools;
}

std::vector<std::filesystem::path> app_clean_roots(const KnownFolders& folders) {
    // Without a profile folder the two profile candidates are dropped rather than read relative
    // to whatever the current directory happens to be.
    std::vector<std::filesystem::path> candidates{"/Applications"};
    if (auto profile = folders.find(KnownFolder::Profile)) {
        candidates.push_back(*profile / "Applications");
        candidates.push_back(*profile / "Library");
    }
    std::vector<std::filesystem::path> roots;
    for (auto& c : candidates)
        if (dw::fs::is_existing_directory(c)) roots.push_back(std::move(c));
    return roots;
}

}  // namespace dw
