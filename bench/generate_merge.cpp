// Writes known duplicate sets for the merge benchmark, every file written byte by byte (a copy
// made by cp may already share blocks on a copy-on-write file system):
//   dw_bench_generate_merge FOLDER SETS COPIES [MIB]
// makes SETS sets of one kept file and COPIES copies, each MIB MiB (1 by default), contents
// differing between sets, and FOLDER/../sets.txt listing the sets as fdupes prints them (paths one
// per line, the kept file first, a blank line after each set).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FOLDER SETS COPIES [MIB]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const long sets = std::strtol(argv[2], nullptr, 10);
    const long copies = std::strtol(argv[3], nullptr, 10);
    const long mib = argc > 4 ? std::strtol(argv[4], nullptr, 10) : 1;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(mib) << 20);
    std::ofstream list(root.parent_path() / "sets.txt");
    for (long s = 0; s < sets; ++s) {
        // A cheap pattern of its own per set: a simple generator seeded by the set's number.
        std::uint64_t x = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(s + 1);
        for (auto& b : bytes) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            b = static_cast<unsigned char>(x);
        }
        const std::filesystem::path folder = root / ("set" + std::to_string(s));
        std::filesystem::create_directories(folder);
        for (long c = 0; c <= copies; ++c) {
            const std::filesystem::path p =
                folder / (c == 0 ? std::string("kept.bin") : "copy" + std::to_string(c) + ".bin");
            const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
                std::perror(p.c_str());
                return 1;
            }
            ::close(fd);
            list << p.string() << "\n";
        }
        list << "\n";
    }
    return 0;
}
