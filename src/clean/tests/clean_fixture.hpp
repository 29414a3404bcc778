// What each system supplies to the clean's cases on its own disk (linux_clean_fixture.cpp,
// windows_clean_fixture.cpp), so that one set of cases (clean_on_disk_tests.cpp) runs on both.
//
//   RemovalRow / Outcome     one requested path of a permanent clean and what becomes of it
//   system_removal_rows      the rows only this system has (Linux: a link out of the scope;
//                            Windows: a path spelled the way the page may send it back)
//   make_read_only           the system's read-only mark on a file
//   while_undeletable        runs a check while a file, and so its folder, cannot be removed
//   SystemBin                the system's own bin, where the clean's trash mode sends items
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/recycle_bin.hpp"
#include "testing/temp_tree.hpp"

namespace dw {

enum class Outcome {
    Removed,  // counted as deleted, and not there afterwards
    Kept,     // counted as failed, and still there afterwards (a link: the link itself)
    Gone,     // counted as failed: never there, or gone with an earlier row
};

struct RemovalRow {
    const char* why;
    std::filesystem::path path;
    std::uint64_t frees = 0;
    Outcome outcome = Outcome::Gone;
};

std::vector<RemovalRow> system_removal_rows(const dw::testing::TempTree& tree, const std::filesystem::path& root);

// False when the system refused.
bool make_read_only(const std::filesystem::path& file);

// Linux: the file's folder is made read-only and `check` runs as a user that permission bits apply
// to (a child process when this one is root); Windows: the file is held open without sharing its
// deletion. `root` is the tree the check works in. Returns what `check` returned, or what kept it
// from running.
std::string while_undeletable(const std::filesystem::path& root, const std::filesystem::path& file,
                              const std::function<std::string()>& check);

class SystemBin {
public:
    // Linux: the home trash, in `tree`'s "data" folder as the local application data.
    explicit SystemBin(const dw::testing::TempTree& tree);
    ~SystemBin();
    SystemBin(const SystemBin&) = delete;
    SystemBin& operator=(const SystemBin&) = delete;

    RecycleBin& bin();

    // Expects `item` (a path below the clean's root) in the bin, where a test can see the bin:
    // Linux: the item below "files" and its ".trashinfo". The Recycle Bin shows a test nothing.
    void expect_holds(const std::filesystem::path& item) const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace dw
