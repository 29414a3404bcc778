// One scan over a very large tree, with the figures that matter there: the memory the scan adds
// per file it lists, and the longest time the progress callback stayed silent.
//
//   dw_bench_million junk|large|dupes FOLDER
//
// junk runs the junk scan with FOLDER/cache as its one junk location, a cache folder;
// large and dupes run the large-files scan and the duplicate search on FOLDER. Prints one line:
//   SCAN: N files in S s; peak memory +B bytes (B/N per file); R progress reports, longest gap G ms
// The memory is the process's peak resident size during the scan (the kernel's high-water mark,
// reset just before) less its resident size before the scan.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "duplicates/find_duplicates.hpp"
#include "scan/junk_locations.hpp"
#include "scan/junk_scan.hpp"
#include "scan/large_files.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t status_kb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stoull(line.substr(prefix.size()));
    return 0;
}

void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The longest silence of the progress callback, from the start to the end of the scan.
struct ProgressGaps {
    Clock::time_point last = Clock::now();
    Clock::duration longest{};
    std::uint64_t reports = 0;
    void tick() {
        const auto now = Clock::now();
        if (now - last > longest) longest = now - last;
        last = now;
        ++reports;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s junk|large|dupes FOLDER\n", argv[0]);
        return 2;
    }
    const std::string scan = argv[1];
    const std::filesystem::path root = argv[2];
    std::atomic<bool> stop{false};
    std::uint64_t files = 0;
    bool ok = true;

    // The junk table of one cache location: the system's own table names only some folders
    // inside the cache folder (browsers' caches, thumbnails), the tree here is one big cache.
    dw::scan::JunkCategory cache;
    cache.locations.push_back({root / "cache"});
    cache.id = "cache";
    cache.label = "Cache";
    cache.default_selected = true;
    const std::vector<dw::scan::JunkCategory> table{cache};

    reset_peak_memory();
    const std::uint64_t before_kb = status_kb("VmRSS");
    ProgressGaps gaps;
    const auto start = Clock::now();
    if (scan == "junk") {
        auto report = dw::scan::run_junk_scan(table, [&](std::uint8_t, const std::filesystem::path&) { gaps.tick(); }, stop);
        ok = report.has_value();
        if (ok)
            for (const auto& c : report->categories)
                for (const auto& e : c.entries) files += e.files;
    } else if (scan == "large") {
        auto report = dw::scan::run_large_files_scan(root, 0, stop,
                                                     [&](std::uint64_t, const std::filesystem::path&) { gaps.tick(); });
        ok = report.has_value();
        if (ok) files = report->scanned_files;
    } else if (scan == "dupes") {
        auto report = dw::engine::find_duplicates(root, stop, [&](const dw::engine::DuplicateProgress&) { gaps.tick(); });
        ok = report.has_value();
        if (ok) files = report->scanned_files;
    } else {
        std::fprintf(stderr, "unknown scan %s\n", scan.c_str());
        return 2;
    }
    gaps.tick();  // the silence before the end counts too
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const std::uint64_t peak_kb = status_kb("VmHWM");
    if (!ok || files == 0) {
        std::fprintf(stderr, "%s: the scan failed or found nothing\n", scan.c_str());
        return 1;
    }
    const std::uint64_t extra = (peak_kb > before_kb ? peak_kb - before_kb : 0) * 1024;
    std::printf("%s: %llu files in %.1f s; peak memory +%llu bytes (%.1f per file); %llu progress reports, "
                "longest gap %lld ms\n",
                scan.c_str(), static_cast<unsigned long long>(files), seconds, static_cast<unsigned long long>(extra),
                static_cast<double>(extra) / static_cast<double>(files), static_cast<unsigned long long>(gaps.reports - 1),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(gaps.longest).count()));
    return 0;
}
