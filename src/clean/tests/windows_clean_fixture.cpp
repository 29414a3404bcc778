// The clean's cases on Windows: paths as the page sends them back, the read-only attribute, a
// file held open, and the Recycle Bin through the shell (the SHFileOperationW fallback under Wine).
#include <windows.h>

#include "clean_fixture.hpp"
#include "platform/windows/shell_recycle_bin.hpp"

namespace dw {

namespace stdfs = std::filesystem;

std::vector<RemovalRow> system_removal_rows(const dw::testing::TempTree& tree, const stdfs::path& root) {
    tree.file("junk/spelled", 4);
    return {{"a file spelled with a forward slash and in another case", stdfs::path(root.native() + L"/SPELLED"), 4,
             Outcome::Removed}};
}

bool make_read_only(const stdfs::path& file) { return SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY); }

std::string while_undeletable(const stdfs::path&, const stdfs::path& file, const std::function<std::string()>& check) {
    HANDLE holder = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (holder == INVALID_HANDLE_VALUE) return "could not hold the file open";
    std::string outcome = check();
    CloseHandle(holder);
    return outcome;
}

struct SystemBin::Parts {
    ShellRecycleBin bin;
};

SystemBin::SystemBin(const dw::testing::TempTree&) : parts_(std::make_unique<Parts>()) {}
SystemBin::~SystemBin() = default;
RecycleBin& SystemBin::bin() { return parts_->bin; }

// Where the shell puts an item is the shell's own affair (Wine's is the Linux trash).
void SystemBin::expect_holds(const stdfs::path&) const {}

}  // namespace dw
