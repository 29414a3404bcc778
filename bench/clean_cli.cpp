// Runs the clean routine over a list of paths and prints what it freed:
//   dw_bench_clean permanent|trash ROOT LIST
// LIST holds one path relative to ROOT per line; ROOT is the only folder the clean may act in.
// Trash mode uses the desktop's trash, so XDG_DATA_HOME decides where it goes.
#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "clean/clean_files.hpp"
#include "platform/environment.hpp"
#include "platform/linux/freedesktop_trash.hpp"
#include "platform/linux/xdg_known_folders.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s permanent|trash ROOT LIST\n", argv[0]);
        return 2;
    }
    const auto mode = dw::parse_clean_mode(argv[1]);
    if (!mode) {
        std::fprintf(stderr, "unknown mode %s\n", argv[1]);
        return 2;
    }
    const std::filesystem::path root = argv[2];
    std::vector<std::filesystem::path> paths;
    std::ifstream list(argv[3]);
    for (std::string line; std::getline(list, line);)
        if (!line.empty()) paths.push_back(root / line);
    dw::ProcessEnvironment environment;
    dw::XdgKnownFolders folders(environment);
    dw::FreedesktopTrash bin(folders);
    std::atomic<bool> stop{false};
    const auto summary = dw::run_clean(paths, *mode, {root}, &bin, stop, {});
    if (!summary) {
        std::fprintf(stderr, "%s\n", summary.error().text().c_str());
        return 1;
    }
    std::printf("freed %llu deleted %llu failed %llu\n", static_cast<unsigned long long>(summary->freed_bytes),
                static_cast<unsigned long long>(summary->deleted_count),
                static_cast<unsigned long long>(summary->failed_count));
    return summary->failed_count == 0 ? 0 : 1;
}
