// Runs the large-files scan on a folder and prints "BYTES<TAB>PATH" per reported file.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scan/large_files.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [MIN_BYTES]\n", argv[0]);
        return 2;
    }
    // MIN_BYTES is optional; an argument with no leading digits parses as 0.
    const std::uint64_t min_bytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : dw::scan::kDefaultLargeFileMinBytes;
    std::atomic<bool> stop{false};
    const auto result = dw::scan::run_large_files_scan(argv[1], min_bytes, stop, {});
    if (!result.has_value()) {
        std::fprintf(stderr, "%s\n", result.error().text().c_str());
        return 1;
    }
    // The whole listing is built first and written with one call. The scanned count goes to
    // standard error, so standard output holds only the file lines.
    std::string out;
    for (const auto& file : result->files) out += std::to_string(file.bytes) + "\t" + file.path.native() + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fprintf(stderr, "scanned %llu\n", static_cast<unsigned long long>(result->scanned_files));
    return 0;
}
