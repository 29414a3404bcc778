// Known folders on Windows, from the shell's known-folder table (SHGetKnownFolderPath) and the
// temporary-folder query.
#pragma once

#include "platform/known_folders.hpp"

namespace dw {

class ShellKnownFolders final : public KnownFolders {
public:
    // Profile, RoamingAppData, LocalAppData and Downloads; nothing for the Linux-only folders
    // (Cache, SharedTemp, CrashReports), which the Windows tables do not use.
    std::optional<std::filesystem::path> find(KnownFolder which) const override;
    // GetTempPath2W where the system has it (it gives SYSTEM processes their own folder), else
    // GetTempPathW; without the separator these end with.
    std::filesystem::path temp_dir() const override;
};

}  // namespace dw
