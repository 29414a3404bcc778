// The folders that no junk location and no clean root may ever be, whatever a table or a
// system setting says: the file-system root, and the home folder or any folder above it. A
// root like that would offer the user's own files (or everyone's) for deletion.
//
//   HomeRoot                       whether home itself may be a root (a folder the user chose)
//   is_protected_root_as_written   the rule on paths as given, without touching the disk
//   ProtectedRoots                 the rule on paths as given and with links resolved
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace dw::scan {

enum class HomeRoot {
    Refused,  // tables' folders: junk locations, the apps scope's folders
    Allowed,  // a folder the user chose to scan: home is the default scan root
};

// True when `root` is a file-system root, a folder above `home`, or (unless HomeRoot::Allowed)
// `home` itself. Without a known home only file-system roots are protected.
bool is_protected_root_as_written(const std::filesystem::path& root, const std::optional<std::filesystem::path>& home,
                                  HomeRoot home_root);

class ProtectedRoots {
public:
    // Resolves `home` once (when it exists) for every later question.
    explicit ProtectedRoots(const std::optional<std::filesystem::path>& home);

    // The rule above on `root` as written and as resolved, against home as written and as
    // resolved: a link to home is refused like home.
    bool refuses(const std::filesystem::path& root, HomeRoot home_root) const;

private:
    std::vector<std::optional<std::filesystem::path>> homes_;
};

}  // namespace dw::scan
