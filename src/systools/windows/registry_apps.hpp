// Installed applications from the Windows uninstall keys, and their uninstallers started through
// the shell. Written over the Registry and ProcessLauncher interfaces, so it runs everywhere.
//
//   uninstall_sources         the three keys, in the order that settles duplicates
//   measure_install_location  the bytes under an install folder (0 when it cannot be measured)
//   RegistryAppCatalog        list_apps and run_uninstaller
#pragma once

#include <filesystem>
#include <vector>

#include "platform/environment.hpp"
#include "platform/process_launcher.hpp"
#include "platform/registry.hpp"
#include "systools/system_tools.hpp"

namespace dw {

struct RegistrySource {
    RegistryHive hive;
    std::u16string_view path;
};

const std::vector<RegistrySource>& uninstall_sources();

inline constexpr std::string_view kWindowsAppsNote = "Windows applications are removed by their own uninstaller.";

// A folder or link: the files beneath it (the start followed if it is a link, links inside not
// followed); a file: its length; 0 when the path cannot be read.
std::uint64_t measure_install_location(const std::filesystem::path& location);

class RegistryAppCatalog final : public AppCatalog {
public:
    // Either pointer may be null: no registry lists nothing, no launcher starts nothing. The
    // environment expands the variables that uninstall commands refer to.
    RegistryAppCatalog(Registry* registry, ProcessLauncher* launcher, const Environment& environment)
        : registry_(registry), launcher_(launcher), environment_(environment) {}

    AppListing list_apps() const override;
    Expected<void, std::string> run_uninstaller(const std::string& command) override;

private:
    Registry* registry_;
    ProcessLauncher* launcher_;
    const Environment& environment_;
};

}  // namespace dw
