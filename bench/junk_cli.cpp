// Runs the junk scan with one category whose only location is FOLDER and prints its total and
// the number of entries: dw_bench_junk FOLDER [THREADS] (THREADS: how many sum the folders; by
// default one per core, as the program does)
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "scan/junk_scan.hpp"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER [THREADS]\n", argv[0]);
        return 2;
    }
    std::vector<dw::scan::JunkCategory> table(1);
    table[0].locations.push_back({argv[1], false});
    table[0].id = "cache";
    table[0].label = "Cache";
    std::atomic<bool> stop{false};
    const std::size_t threads = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 0;
    const auto report = dw::scan::run_junk_scan(table, {}, stop, threads);
    if (!report) {
        std::fprintf(stderr, "%s\n", report.error().text().c_str());
        return 1;
    }
    std::uint64_t files = 0;
    for (const auto& entry : report->categories[0].entries) files += entry.files;
    std::printf("bytes %llu entries %zu files %llu locked %llu\n",
                static_cast<unsigned long long>(report->total_bytes), report->categories[0].entries.size(),
                static_cast<unsigned long long>(files),
                static_cast<unsigned long long>(report->categories[0].locked_count));
    return 0;
}
