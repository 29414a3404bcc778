// Updating on Windows: the verified installer is written to a private folder under the user's
// temporary folder and started in passive mode (it shows its progress and asks nothing), told
// that it updates the running program; the program then ends so the installer can replace its
// files and bring the new version up.
//
// The installer's command line is a contract with the installer build:
//   an .exe installer         "/P /UPDATE"  (passive, update of an installed copy)
//   a Windows Installer .msi  msiexec /i "FILE" /passive
#pragma once

#include "platform/update_installer.hpp"

namespace dw {

class InstallerLauncher final : public UpdateInstaller {
  public:
    bool can_install_in_place() const override { return true; }
    Expected<AfterInstall, std::string> install(const VerifiedRelease& release) override;
};

}  // namespace dw
