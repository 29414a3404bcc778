// The link-swap race: a folder inside a junk location is exchanged for a symbolic link to a folder
// outside, in a tight loop, while a real clean removes paths beneath it. Whatever the interleaving,
// nothing outside may be deleted or moved.
//
//   dustwick-link-swap-race --mode permanent|trash [--rounds N]
//
// Each round builds the same small tree inside ("junk/victim") and outside ("outside"), starts
// the swapper thread, runs the clean over every file and folder of the inside tree (every other
// round over its files alone, which the clean may remove on two threads), stops the swapper and checks the outside tree byte for byte (and, in trash mode, that the trash holds
// nothing of it). Prints one line per mode with the figures and exits non-zero on any loss.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "clean/clean_files.hpp"
#include "platform/linux/linux_services.hpp"
#include "testing/temp_tree.hpp"

namespace {
namespace stdfs = std::filesystem;
using dw::testing::read_file;
using dw::testing::write_file;

constexpr int kFilesPerFolder = 8;
const char* const kFolders[] = {"", "sub", "sub/deeper"};

std::string outside_content(const std::string& rel) { return "OUTSIDE " + rel + "\n"; }
std::string inside_content(const std::string& rel) { return "inside " + rel + "\n"; }

// The relative paths of every file of the tree both sides share.
std::vector<std::string> tree_files() {
    std::vector<std::string> files;
    for (const char* folder : kFolders)
        for (int i = 0; i < kFilesPerFolder; ++i)
            files.push_back((std::string(folder).empty() ? "" : std::string(folder) + "/") + "f" + std::to_string(i));
    return files;
}

void build_tree(const stdfs::path& base, bool outside) {
    for (const auto& rel : tree_files()) write_file(base / rel, outside ? outside_content(rel) : inside_content(rel));
}

struct RoundOutcome {
    std::uint64_t deleted = 0;
    std::uint64_t failed = 0;
    std::uint64_t swaps = 0;
    int outside_lost = 0;      // outside files missing or changed afterwards
    int outside_in_trash = 0;  // outside content found in the trash
};

// Counts trashed files that carry outside content, then empties the trash's folders.
int outside_files_in(const stdfs::path& trash) {
    int found = 0;
    std::error_code ec;
    for (auto it = stdfs::recursive_directory_iterator(trash / "files", ec); !ec && it != stdfs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file() && read_file(it->path()).rfind("OUTSIDE", 0) == 0) ++found;
    }
    stdfs::remove_all(trash / "files", ec);
    stdfs::remove_all(trash / "info", ec);
    return found;
}

RoundOutcome run_round(const dw::testing::TempTree& t, dw::CleanMode mode, dw::RecycleBin* bin, long round) {
    const stdfs::path junk = t / "junk";
    const stdfs::path victim = junk / "victim";
    const stdfs::path link = junk / "victim-link";
    const stdfs::path outside = t / "outside";
    std::error_code ec;
    stdfs::remove_all(victim, ec);
    stdfs::remove_all(outside, ec);
    stdfs::remove_all(link, ec);
    build_tree(victim, false);
    build_tree(outside, true);
    stdfs::create_directory_symlink(outside, link);

    // Deepest first, so each round removes files through the swapped folder, then the folders.
    // Every other round asks for the files alone: no path lies inside another, so the clean
    // removes them on two threads whenever it resolved them all before a swap. Its swaps are
    // spaced out for that, or it would always see one and stay on one thread.
    const bool files_alone = round % 2 == 1;
    std::vector<stdfs::path> paths;
    for (const auto& rel : tree_files()) paths.push_back(victim / rel);
    if (!files_alone) {
        paths.push_back(victim / "sub/deeper");
        paths.push_back(victim / "sub");
        paths.push_back(victim);
    }

    RoundOutcome out;
    std::atomic<bool> stop{false};
    std::atomic<bool> started{false};
    std::thread swapper([&] {
        started = true;
        unsigned pause = static_cast<unsigned>(round);
        while (!stop.load(std::memory_order_relaxed)) {
            if (::renameat2(AT_FDCWD, victim.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0) ++out.swaps;
            if (files_alone) {
                pause = pause * 1103515245u + 12345u;
                std::this_thread::sleep_for(std::chrono::microseconds(pause % 400));
            }
        }
    });
    while (!started) std::this_thread::yield();
    std::atomic<bool> cancel{false};
    auto summary = dw::run_clean(paths, mode, {junk}, bin, cancel, {});
    stop = true;
    swapper.join();
    if (stdfs::is_symlink(victim)) ::renameat2(AT_FDCWD, victim.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
    if (summary) {
        out.deleted = summary->deleted_count;
        out.failed = summary->failed_count;
    }

    for (const auto& rel : tree_files())
        if (read_file(outside / rel) != outside_content(rel)) ++out.outside_lost;
    if (mode == dw::CleanMode::Trash) out.outside_in_trash = outside_files_in(t / "data/Trash");
    return out;
}

int usage() {
    std::cerr << "usage: dustwick-link-swap-race --mode permanent|trash [--rounds N]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode_text;
    long rounds = 1000;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--mode" && i + 1 < argc)
            mode_text = argv[++i];
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = std::strtol(argv[++i], nullptr, 10);
        else
            return usage();
    }
    auto mode = dw::parse_clean_mode(mode_text);
    if (!mode || rounds <= 0) return usage();

    dw::testing::TempTree t;
    // The trash of this run lives in the scratch tree, on the same device as the junk.
    ::setenv("XDG_DATA_HOME", (t / "data").c_str(), 1);
    stdfs::create_directories(t / "data");
    dw::LinuxServices platform("/proc/self/exe");
    dw::RecycleBin* bin = platform.services().recycle_bin;

    RoundOutcome total;
    long bad_rounds = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (long r = 0; r < rounds; ++r) {
        RoundOutcome o = run_round(t, *mode, bin, r);
        total.deleted += o.deleted;
        total.failed += o.failed;
        total.swaps += o.swaps;
        total.outside_lost += o.outside_lost;
        total.outside_in_trash += o.outside_in_trash;
        if (o.outside_lost > 0 || o.outside_in_trash > 0) ++bad_rounds;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::cout << "link-swap race, " << mode_text << ": " << rounds << " rounds in " << seconds << " s, "
              << total.swaps << " swaps, " << total.deleted << " paths removed, " << total.failed
              << " refused or failed; outside files lost " << total.outside_lost << ", outside files in the trash "
              << total.outside_in_trash << ", rounds with a loss " << bad_rounds << "\n";
    return bad_rounds == 0 ? 0 : 1;
}
