// The clean's cases on Linux: links, permission modes, an unprivileged child and the freedesktop
// trash.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "clean_fixture.hpp"
#include "platform/fake/fake_known_folders.hpp"
#include "platform/linux/freedesktop_trash.hpp"

namespace dw {

namespace stdfs = std::filesystem;

std::vector<RemovalRow> system_removal_rows(const dw::testing::TempTree& tree, const stdfs::path& root) {
    const stdfs::path outside = tree.file("outside/keep", 9);
    // Resolved, it lies outside the scope: neither it nor what it leads to is touched.
    return {{"a link leading out of the scope", tree.link(root / "link-out", outside.parent_path()), 0, Outcome::Kept},
            {"what that link leads to", outside, 0, Outcome::Kept}};
}

bool make_read_only(const stdfs::path& file) { return ::chmod(file.c_str(), 0444) == 0; }

std::string while_undeletable(const stdfs::path& root, const stdfs::path& file,
                              const std::function<std::string()>& check) {
    // The unprivileged child cannot remove entries of a folder it may not write to.
    dw::testing::give_to_unprivileged(root);
    const stdfs::path folder = file.parent_path();
    if (dw::testing::running_as_root() && ::chown(folder.c_str(), 0, 0) != 0) return "could not give the folder to root";
    if (::chmod(folder.c_str(), 0555) != 0) return "could not make the folder read-only";
    return dw::testing::run_unprivileged(check);
}

struct SystemBin::Parts {
    explicit Parts(const dw::testing::TempTree& tree) : data(tree / "data"), bin(folders) {
        folders.set(KnownFolder::LocalAppData, data);
    }
    stdfs::path data;
    FakeKnownFolders folders;
    FreedesktopTrash bin;
};

SystemBin::SystemBin(const dw::testing::TempTree& tree) : parts_(std::make_unique<Parts>(tree)) {}
SystemBin::~SystemBin() = default;
RecycleBin& SystemBin::bin() { return parts_->bin; }

void SystemBin::expect_holds(const stdfs::path& item) const {
    const stdfs::path trash = parts_->data / "Trash";
    EXPECT_TRUE(stdfs::exists(trash / "files" / item)) << item;
    const std::string info = dw::testing::read_file(trash / "info" / (item.begin()->string() + ".trashinfo"));
    EXPECT_NE(info.find("Path="), std::string::npos) << item;
}

}  // namespace dw
