// The walk against du on a fixture of everything that makes sizes hard: hard links, a sparse
// file, a link to a folder outside, a folder the scanning user cannot read and a mount point.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "space/space_walk.hpp"
#include "testing/temp_tree.hpp"

namespace dw::space {
namespace {
namespace stdfs = std::filesystem;
using dw::testing::TempTree;

// du's total in bytes for `root`, staying on its file system as the map does.
std::string du_total(const stdfs::path& root) {
    const std::string command = "du -sxB1 '" + root.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "no du";
    char buffer[256] = {};
    const std::string line = std::fgets(buffer, sizeof buffer, pipe) ? buffer : "";
    ::pclose(pipe);
    return line.substr(0, line.find('\t'));
}

std::string check_against_du(const stdfs::path& root, std::uint64_t expect_unreadable, bool mounted = false) {
    std::atomic<bool> stop{false};
    SpaceScanOptions options;
    options.threads = 2;
    auto scan = scan_space_tree(root, stop, options);
    if (!scan) return scan.error().text();
    const SpaceTree& tree = scan->tree;
    const std::string ours = std::to_string(tree.node(tree.root()).bytes);
    const std::string theirs = du_total(root);
    if (ours != theirs) return "ours " + ours + ", du " + theirs;
    if (scan->unreadable_folders != expect_unreadable)
        return "unreadable folders " + std::to_string(scan->unreadable_folders);
    if (mounted && tree.child_named(tree.root(), "mnt")) return "the mount point is in the map";
    // Every name of a linked file counts as a file, the link too; their bytes count once.
    if (tree.files_of(tree.root()) != 707 - expect_unreadable) return "files " + std::to_string(tree.files_of(tree.root()));
    if (!tree.child_named(tree.root(), "outside-link")) return "the link is missing";
    return {};
}

struct Fixture {
    TempTree outside;  // what the link points to: never counted
    TempTree t;
    Fixture() {
        outside.file("heavy.bin", 3 << 20, 1);
        t.file("a/big.bin", 100 << 10, 2);
        t.file("b/small.txt", 10);
        stdfs::create_hard_link(t / "a/big.bin", t / "a/again.bin");
        stdfs::create_hard_link(t / "a/big.bin", t / "b/third.bin");
        // 10 MiB long, 4 KiB written in its middle.
        t.file("sparse.img", 0);
        stdfs::resize_file(t / "sparse.img", 10 << 20);
        FILE* f = std::fopen((t / "sparse.img").c_str(), "r+");
        std::fseek(f, 5 << 20, SEEK_SET);
        std::fwrite(std::string(4096, 'x').data(), 1, 4096, f);
        std::fclose(f);
        t.link("outside-link", outside.root());
        t.file("locked/secret.bin", 64 << 10);
        t.folder("mnt");
        for (int i = 0; i < 700; ++i) t.file("many/f" + std::to_string(i), static_cast<std::uint64_t>(i) * 50);
    }
};

TEST(SpaceWalkLinux, AgreesWithDuOnLinksSparseFilesAndUnreadableFolders) {
    Fixture f;
    dw::testing::give_to_unprivileged(f.t.root());
    ::chmod((f.t / "locked").c_str(), 0);
    const std::string outcome = dw::testing::run_unprivileged([&] { return check_against_du(f.t.root(), 1); });
    ::chmod((f.t / "locked").c_str(), 0755);
    EXPECT_EQ(outcome, "");
    // Read by root the locked folder counts like any other, and the total still matches.
    EXPECT_EQ(check_against_du(f.t.root(), 0), "");
}

TEST(SpaceWalkLinux, DoesNotEnterAnotherFileSystem) {
    Fixture f;
    const std::string outcome = dw::testing::run_on_scratch_volume(f.t / "mnt", [&]() -> std::string {
        dw::testing::write_file(f.t / "mnt/on-tmpfs.bin", std::string(1 << 20, 'y'));
        struct stat inside {}, root {};
        if (::stat((f.t / "mnt").c_str(), &inside) != 0 || ::stat(f.t.root().c_str(), &root) != 0 ||
            inside.st_dev == root.st_dev)
            return "the scratch volume is not mounted";
        return check_against_du(f.t.root(), 0, true);
    });
    if (outcome.rfind(dw::testing::kNoScratchVolume, 0) == 0) GTEST_SKIP() << outcome;
    EXPECT_EQ(outcome, "");
}

}  // namespace
}  // namespace dw::space
