// The system tools of a Linux build. Installed applications come from Flatpak and from the
// AppImages in "~/Applications"; packages of the system's package manager are deliberately not
// listed (see linux_app_catalog.hpp). Startup items follow the desktop's autostart folders.
#include "platform/services.hpp"
#include "systools/linux/linux_app_catalog.hpp"
#include "systools/linux/xdg_startup.hpp"
#include "systools/prepare_uninstall.hpp"
#include "systools/system_tools.hpp"

namespace dw {

SystemTools platform_system_tools(const Services& services) {
    SystemTools tools;
    tools.apps = std::make_unique<LinuxAppCatalog>(*services.folders, services.launcher);
    tools.startup = std::make_unique<XdgStartupCatalog>(*services.folders, *services.environment);
    tools.finish_hint = std::string(kLinuxFinishHint);
    return tools;
}

std::vector<std::filesystem::path> app_clean_roots(const KnownFolders& folders) { return linux_app_clean_roots(folders); }

}  // namespace dw
