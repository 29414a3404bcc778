// Scans a folder into a Space Map tree, as scan_space does, and prints what `du -s -B1 -x`
// would: "BYTES<TAB>FOLDER". With --stats, to standard error: files, folders, the tree's own
// memory, and the resident memory after the tree is freed (what closing the map hands back).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "space/held_map.hpp"
#include "space/space_walk.hpp"

namespace {

unsigned long long resident_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [--stats]\n", argv[0]);
        return 2;
    }
    const bool stats = argc > 2 && std::strcmp(argv[2], "--stats") == 0;
    std::atomic<bool> stop{false};
    dw::space::SpaceScanOptions options;
    options.threads = dw::space::default_walkers();
    auto scan = dw::space::scan_space_tree(argv[1], stop, options);
    if (!scan) {
        std::fprintf(stderr, "%s\n", scan.error().text().c_str());
        return 1;
    }
    const auto& tree = scan->tree;
    std::printf("%llu\t%s\n", static_cast<unsigned long long>(tree.node(tree.root()).bytes), argv[1]);
    if (stats) {
        const unsigned long long files = tree.files_of(tree.root());
        const unsigned long long folders = scan->folder_count;
        const unsigned long long memory = tree.memory_bytes();
        const unsigned long long held = resident_kib();
        {
            // Freed as a held map is: the trim comes with the last reference.
            std::optional<dw::space::HeldMap> map;
            map.emplace(1, argv[1], std::move(*scan));
        }
        std::fprintf(stderr, "files %llu folders %llu tree_bytes %llu rss_held_kib %llu rss_after_kib %llu\n", files,
                     folders, memory, held, resident_kib());
    }
    return 0;
}
