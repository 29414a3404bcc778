// What only the Linux removal has: trees deeper than the descriptor budget, and permission bits
// (an entry the user may not delete, folders on the way the user may enter but not list).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "fs/removal.hpp"
#include "fs/tests/tree_fixture.hpp"
#include "testing/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using dw::fs::RemovalOutcome;
using dw::fs::testing::exists_no_follow;

TEST(LinuxRemoveTree, TreeDeeperThanTheDescriptorBudgetIsRemoved) {
    dw::testing::TempTree tree;
    fs::path relative = "deep";
    for (int i = 0; i < 250; ++i) {
        tree.file(relative / "f", 2);
        relative /= "d";
    }
    const RemovalOutcome outcome = dw::fs::remove_tree_permanently(tree / "deep");
    EXPECT_TRUE(outcome.removed);
    EXPECT_EQ(outcome.freed_bytes, 500u);
    EXPECT_FALSE(exists_no_follow(tree / "deep"));
}

// Root passes every permission check, so these removals run as an unprivileged user in a tree
// that root set up for it.
class LinuxRemovalAsUser : public ::testing::Test {
protected:
    void SetUp() override {
        if (!dw::testing::running_as_root()) GTEST_SKIP() << "needs root to set up what the test user may not do";
    }
    dw::testing::TempTree tree;
};

// A folder holding an entry that cannot be deleted: the rest goes, its bytes count, the folder
// stays and fails.
TEST_F(LinuxRemovalAsUser, UndeletableEntryFailsTheFolderButRemovedBytesStayCounted) {
    tree.file("victim/a.bin", 10);
    tree.file("victim/sub/b.bin", 20);
    tree.file("victim/locked/c.bin", 40);
    dw::testing::give_to_unprivileged(tree / "victim");
    ::chown((tree / "victim/locked").c_str(), 0, 0);  // nobody cannot delete inside it
    std::string failure = dw::testing::run_unprivileged([&]() -> std::string {
        const RemovalOutcome outcome = dw::fs::remove_tree_permanently(tree / "victim");
        if (outcome.removed) return "reported as removed";
        if (outcome.freed_bytes != 30) return "freed " + std::to_string(outcome.freed_bytes);
        return {};
    });
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(fs::exists(tree / "victim/locked/c.bin"));
    EXPECT_FALSE(exists_no_follow(tree / "victim/a.bin"));
    EXPECT_FALSE(exists_no_follow(tree / "victim/sub"));
}

// A folder on the way that the user may enter but not list (a 0711 home, a shared tree) does not
// stop the removal of what the user owns below it.
TEST_F(LinuxRemovalAsUser, FoldersOnTheWayNeedNoReadPermission) {
    tree.file("home/mine/file.bin", 10);
    tree.file("home/mine/folder/inner.bin", 20);
    dw::testing::give_to_unprivileged(tree / "home/mine");
    ::chmod((tree / "home").c_str(), 0711);  // root's, enter only
    std::string failure = dw::testing::run_unprivileged([&]() -> std::string {
        std::string problems;
        for (const char* name : {"home/mine/file.bin", "home/mine/folder"}) {
            const RemovalOutcome outcome = dw::fs::remove_permanently(tree / name);
            if (!outcome.removed) problems += std::string(name) + " not removed (" + std::strerror(errno) + "); ";
        }
        return problems;
    });
    EXPECT_EQ(failure, "");
    EXPECT_FALSE(exists_no_follow(tree / "home/mine/file.bin"));
    EXPECT_FALSE(exists_no_follow(tree / "home/mine/folder"));
}

}  // namespace
