// Updating on Linux by replacing the running executable with the verified new one.
//
//   executable_replaceable   the rule: a file we may replace, in a folder we may write, that
//                            no package manager owns
//   InPlaceInstaller         writes the new file beside the old one, flushes it, makes it
//                            executable only then, and renames it over the old one
#pragma once

#include <filesystem>
#include <string>

#include "platform/update_installer.hpp"

namespace dw {

// Whether `executable` lives where a package manager keeps its files (/usr, /bin, /sbin, the
// /lib folders, a Flatpak's /app, /snap): such a copy is updated by its package, never here.
bool is_package_managed_path(const std::filesystem::path& executable);

class InPlaceInstaller final : public UpdateInstaller {
  public:
    explicit InPlaceInstaller(std::filesystem::path executable)
        : executable_(std::move(executable)) {}

    bool can_install_in_place() const override;
    Expected<AfterInstall, std::string> install(const VerifiedRelease& release) override;

  private:
    std::filesystem::path executable_;
};

}  // namespace dw
