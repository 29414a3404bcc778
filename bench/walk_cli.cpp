// Walks a folder with the file-system layer's walker and prints the number of entries, files and
// the sum of file sizes and times (so that nothing of the walk can be left out).
#include <cstdint>
#include <cstdio>

#include "fs/walk.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::uint64_t entries = 0, files = 0, bytes = 0, errors = 0;
    std::uint64_t times = 0;  // wraps; only there so the times are used
    dw::fs::walk_tree(argv[1], dw::fs::WalkOrder::ParentsFirst, [&](const dw::fs::WalkItem& item) {
        ++entries;
        if (item.is_error()) ++errors;
        else if (item.kind == dw::fs::EntryKind::File) ++files;
        bytes += item.size;
        times += static_cast<std::uint64_t>(item.last_write);
        return dw::fs::WalkControl::Continue;
    });
    std::printf("entries %llu files %llu bytes %llu errors %llu times %llu\n", static_cast<unsigned long long>(entries),
                static_cast<unsigned long long>(files), static_cast<unsigned long long>(bytes),
                static_cast<unsigned long long>(errors), static_cast<unsigned long long>(times));
    return 0;
}
