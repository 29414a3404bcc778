// The link-swap race against the merge: a folder inside the searched root is exchanged for a
// symbolic link to a folder outside, in a tight loop, while a real merge makes the copies beneath
// it share the kept file's blocks or become its hard links. The files outside hold the very same
// bytes, so a merge that followed the link would succeed there; whatever the interleaving, none
// of them may become a link of the kept file or share its blocks.
//
//   dustwick-merge-swap-race --method hardLinks|sharedBlocks [--rounds N]
//
// Shared blocks need a file system that has them: that mode makes a Btrfs volume on a loop device
// (as root; otherwise it says so and exits 0). Prints one line with the figures and exits
// non-zero on any loss.
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "clean/merge_files.hpp"
#include "testing/linux/loop_volume.hpp"
#include "testing/temp_tree.hpp"

namespace {
namespace stdfs = std::filesystem;
using dw::testing::write_file;

constexpr int kFilesPerFolder = 6;
const char* const kFolders[] = {"", "sub"};
const std::string kBytes = dw::testing::pattern_bytes(64 * 1024, 7);

std::vector<std::string> tree_files() {
    std::vector<std::string> files;
    for (const char* folder : kFolders)
        for (int i = 0; i < kFilesPerFolder; ++i)
            files.push_back((std::string(folder).empty() ? "" : std::string(folder) + "/") + "f" + std::to_string(i));
    return files;
}

// Whether any extent of the file is shared with another file.
bool shares_blocks(const stdfs::path& p) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    constexpr unsigned kExtents = 32;
    std::vector<unsigned char> storage(sizeof(fiemap) + kExtents * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(storage.data());
    map->fm_start = 0;
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = kExtents;
    bool shared = false;
    if (::ioctl(fd, FS_IOC_FIEMAP, map) == 0)
        for (unsigned i = 0; i < map->fm_mapped_extents; ++i)
            if (map->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED) shared = true;
    ::close(fd);
    return shared;
}

struct RoundOutcome {
    std::uint64_t merged = 0;
    std::uint64_t refused = 0;
    std::uint64_t swaps = 0;
    int outside_touched = 0;
};

RoundOutcome run_round(const stdfs::path& base, dw::fs::MergeMethod method) {
    const stdfs::path root = base / "searched";
    const stdfs::path victim = root / "victim";
    const stdfs::path link = root / "victim-link";
    const stdfs::path outside = base / "outside";
    std::error_code ec;
    stdfs::remove_all(root, ec);
    stdfs::remove_all(outside, ec);
    write_file(root / "kept", kBytes);
    for (const auto& rel : tree_files()) {
        write_file(victim / rel, kBytes);
        write_file(outside / rel, kBytes);
    }
    stdfs::create_directory_symlink(outside, link);
    std::vector<ino_t> outside_inodes;
    for (const auto& rel : tree_files()) {
        struct stat st {};
        ::lstat((outside / rel).c_str(), &st);
        outside_inodes.push_back(st.st_ino);
    }

    dw::MergeSet set{root / "kept", {}};
    for (const auto& rel : tree_files()) set.copies.push_back(victim / rel);

    RoundOutcome out;
    std::atomic<bool> stop{false};
    std::atomic<bool> started{false};
    std::thread swapper([&] {
        started = true;
        while (!stop.load(std::memory_order_relaxed))
            if (::renameat2(AT_FDCWD, victim.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0) ++out.swaps;
    });
    while (!started) std::this_thread::yield();
    const std::atomic<bool> go{false};
    const auto summary = dw::run_merge({set}, method, {root}, go, {});
    stop = true;
    swapper.join();
    out.merged = summary.merged_count;
    out.refused = summary.failed_count + summary.changed_count;

    const auto files = tree_files();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const stdfs::path p = outside / files[i];
        struct stat st {};
        const bool same = ::lstat(p.c_str(), &st) == 0 && st.st_ino == outside_inodes[i] && st.st_nlink == 1 &&
                          dw::testing::read_file(p) == kBytes;
        if (!same || (method == dw::fs::MergeMethod::SharedBlocks && shares_blocks(p))) ++out.outside_touched;
    }
    return out;
}

int usage() {
    std::cerr << "usage: dustwick-merge-swap-race --method hardLinks|sharedBlocks [--rounds N]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string method_text;
    long rounds = 300;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--method" && i + 1 < argc)
            method_text = argv[++i];
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = std::strtol(argv[++i], nullptr, 10);
        else
            return usage();
    }
    auto method = dw::parse_merge_method(method_text);
    if (!method || rounds <= 0) return usage();

    dw::testing::TempTree tree;
    std::unique_ptr<dw::testing::LoopVolume> volume;
    stdfs::path base = tree.root();
    if (*method == dw::fs::MergeMethod::SharedBlocks) {
        volume = std::make_unique<dw::testing::LoopVolume>(dw::testing::VolumeKind::Btrfs);
        if (!volume->skip_reason().empty()) {
            std::cout << "merge-swap race, sharedBlocks: skipped: " << volume->skip_reason() << "\n";
            return 0;
        }
        base = volume->root();
    }

    RoundOutcome total;
    long bad_rounds = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (long r = 0; r < rounds; ++r) {
        const RoundOutcome o = run_round(base, *method);
        total.merged += o.merged;
        total.refused += o.refused;
        total.swaps += o.swaps;
        total.outside_touched += o.outside_touched;
        if (o.outside_touched > 0) ++bad_rounds;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::cout << "merge-swap race, " << method_text << ": " << rounds << " rounds in " << seconds << " s, "
              << total.swaps << " swaps, " << total.merged << " copies merged, " << total.refused
              << " refused or failed; outside files touched " << total.outside_touched << ", rounds with a loss "
              << bad_rounds << "\n";
    return bad_rounds == 0 ? 0 : 1;
}
