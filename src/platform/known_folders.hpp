// The per-user folders the program reads and writes, named by meaning rather than by system.
#pragma once

#include <filesystem>
#include <optional>

namespace dw {

enum class KnownFolder {
    Profile,         // the user's home folder
    RoamingAppData,  // per-user configuration (holds our data folder)
    LocalAppData,    // per-user machine-local application data
    Cache,           // per-user regenerable caches
    Downloads,       // the user's downloads
    SharedTemp,      // a temporary folder every user shares and that survives reboots (Linux)
    CrashReports,    // where the system keeps crash reports (Linux)
};

class KnownFolders {
public:
    virtual ~KnownFolders() = default;
    // The folder's path, or nothing when the system cannot say.
    virtual std::optional<std::filesystem::path> find(KnownFolder which) const = 0;
    // The user's temporary folder; the query always yields a path.
    virtual std::filesystem::path temp_dir() const = 0;
};

}  // namespace dw
