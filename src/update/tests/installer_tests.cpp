// Replacing the running executable on Linux, on real files in a scratch folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/linux/in_place_installer.hpp"
#include "release_signer.hpp"
#include "testing/temp_tree.hpp"

namespace dw {
namespace {

namespace fs = std::filesystem;

// The escape is split from "ELF" because 'E' and 'F' are hex digits and would otherwise extend the
// \x7f escape.
const std::string kOld = std::string(
                             "\x7f"
                             "ELF") +
                         "old program";
// Same header but 50000 bytes, so a partial write would show up as a length mismatch.
const std::string kNew = std::string(
                             "\x7f"
                             "ELF") +
                         std::string(50000, 'n');

// Sorted so the expected listings do not depend on directory order.
std::vector<std::string> folder_names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(InPlaceInstaller, ReplacesTheProgramKeepingItsMode) {
    dw::testing::TempTree t;
    fs::path exe = t.file_with("app/dustwick", kOld);
    // Sets the mode 0755, which the replaced program must keep.
    fs::permissions(exe, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    InPlaceInstaller installer(exe);
    ASSERT_TRUE(installer.can_install_in_place());

    auto done = installer.install({kNew, "0.2.0"});
    ASSERT_TRUE(done) << done.error();
    // An in-place install asks for a restart.
    EXPECT_EQ(*done, AfterInstall::Restart);
    EXPECT_EQ(dw::testing::read_all(exe), kNew);
    EXPECT_EQ(fs::status(exe).permissions() & fs::perms::all, fs::perms(0755));
    // Only the program remains: no temporary or backup file is left in its folder.
    EXPECT_EQ(folder_names(t / "app"), std::vector<std::string>{"dustwick"});
}

TEST(InPlaceInstaller, RefusesWhatIsNotAProgramAndLeavesNothingBehind) {
    dw::testing::TempTree t;
    fs::path exe = t.file_with("app/dustwick", kOld);
    InPlaceInstaller installer(exe);
    // Bytes without the ELF header are refused before anything is written.
    auto refused = installer.install({"PK\x03\x04 a zip archive", "0.2.0"});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "The downloaded update is not a Linux program. Dustwick was left as it was.");
    EXPECT_EQ(dw::testing::read_all(exe), kOld);
    EXPECT_EQ(folder_names(t / "app"), std::vector<std::string>{"dustwick"});
}

TEST(InPlaceInstaller, OnlyWhereTheUserMayWriteAndNoPackageOwnsIt) {
    // "/lib64/../usr/bin" must count as managed, so the path is judged after resolving "..".
    for (const char* managed :
         {"/usr/bin/dustwick", "/usr/local/bin/dustwick", "/bin/dustwick", "/app/bin/dustwick",
          "/snap/dustwick/1/dustwick", "/lib64/../usr/bin/dustwick"})
        EXPECT_TRUE(is_package_managed_path(managed)) << managed;
    // "/usrlocal" is not managed: matching goes by whole path components, not by text prefix.
    for (const char* own : {"/home/ann/Apps/dustwick", "/opt/dustwick/dustwick", "/tmp/x/dustwick",
                            "/usrlocal/dustwick"})
        EXPECT_FALSE(is_package_managed_path(own)) << own;

    dw::testing::TempTree t;
    // A missing file, a folder and an empty path are never replaceable.
    EXPECT_FALSE(InPlaceInstaller(t / "missing").can_install_in_place());
    EXPECT_FALSE(InPlaceInstaller(t.folder("a-folder")).can_install_in_place());
    EXPECT_FALSE(InPlaceInstaller("").can_install_in_place());

    // A folder the user may not write: the page sends the user to the download page instead.
    fs::path exe = t.file_with("locked/dustwick", kOld);
    // Read-only folder, executable program: only the folder's mode stands in the way.
    fs::permissions(t / "locked", fs::perms(0555));
    fs::permissions(exe, fs::perms(0755));
    // Returns an empty text when both the report and the install refuse, or else names which one
    // did not.
    std::string outcome = dw::testing::run_unprivileged([&]() -> std::string {
        InPlaceInstaller installer(exe);
        if (installer.can_install_in_place()) return "reported as replaceable";
        if (installer.install({kNew, "0.2.0"})) return "replaced anyway";
        return "";
    });
    // Makes the folder writable again before the expectations, so it is restored however the
    // checks turn out.
    fs::permissions(t / "locked", fs::perms(0755));
    EXPECT_EQ(outcome, "");
    // The refused attempt left the old program's contents unchanged.
    EXPECT_EQ(dw::testing::read_all(exe), kOld);
}

}  // namespace
}  // namespace dw
