// The Linux application-cache table on a home with every location populated:
//   dw_bench_cache_home make HOME        writes the home (deterministic, about 60,000 files)
//   dw_bench_cache_home locations HOME   prints the table's cache folders, one a line (for du -s)
//   dw_bench_cache_home scan HOME        runs the junk scan over them, prints files and bytes
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fake/fake_environment.hpp"
#include "platform/fake/fake_known_folders.hpp"
#include "scan/junk_locations.hpp"
#include "scan/junk_scan.hpp"

namespace {

namespace fs = std::filesystem;

// `count` files of 0-4 KiB spread over `folders` subfolders of `dir`.
void fill(const fs::path& dir, int folders, int count, std::uint64_t& seed) {
    // Each file writes a prefix of this buffer, (seed >> 33) % 4097 bytes long, so sizes run from
    // 0 to 4096; for example, a shifted seed of 5000 gives 5000 % 4097 = 903 bytes.
    std::string bytes(4096, 'x');
    for (int i = 0; i < count; ++i) {
        // One 64-bit linear congruential step. The seed is shared by reference across every fill
        // call, so the order of calls in make fixes every file's size, and reordering them changes
        // the whole home.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // Files go round-robin over the subfolders. With folders = 1 they all land in "0"; with
        // 16, file 17 goes to "1".
        const fs::path folder = dir / std::to_string(i % folders);
        fs::create_directories(folder);
        const fs::path file = folder / ("f" + std::to_string(i));
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>((seed >> 33) % 4097));
        // Old enough for the scan to count it.
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(2));
    }
}

// Starting the seed at 1 on each run makes the same home byte for byte.
void make(const fs::path& home) {
    std::uint64_t seed = 1;
    const fs::path cache = home / ".cache";
    for (const char* profile : {"a1.default-release", "b2.work"})
        fill(cache / "mozilla/firefox" / profile / "cache2/entries", 1, 4000, seed);
    fill(cache / "thunderbird/c3.default/cache2/entries", 1, 1000, seed);
    for (const char* browser : {"google-chrome", "chromium"})
        for (const char* profile : {"Default", "Profile 1"}) {
            fill(cache / browser / profile / "Cache/Cache_Data", 1, 2000, seed);
            fill(cache / browser / profile / "Code Cache/js", 16, 1000, seed);
        }
    fill(cache / "thumbnails/normal", 1, 3000, seed);
    fill(cache / "mesa_shader_cache", 256, 500, seed);
    fill(cache / "pip/http", 256, 4000, seed);
    fill(cache / "yarn/v6", 400, 4000, seed);
    fill(cache / "go-build", 256, 5000, seed);
    fill(home / ".npm/_cacache/content-v2/sha512", 256, 5000, seed);
    fill(home / ".cargo/registry/cache/index.crates.io-6f17d22bba15001f", 1, 1000, seed);
    fill(home / ".gradle/caches/modules-2/files-2.1", 500, 8000, seed);
    for (int app = 0; app < 20; ++app)
        fill(home / ".var/app" / ("org.example.App" + std::to_string(app)) / "cache", 4, 200, seed);
    fill(home / ".var/app/org.mozilla.firefox/cache/mozilla/firefox/d4.default/cache2/entries", 1, 2000, seed);
    fill(home / "snap/chromium/common/.cache/chromium/Default/Cache/Cache_Data", 1, 2000, seed);
}

// The fake folders point Profile at the given home and Cache at its .cache, so every table path
// resolves under that home. Only the first category is kept, and both the locations and scan
// commands read it as table[0].
std::vector<dw::scan::JunkCategory> caches_of(const fs::path& home) {
    dw::FakeKnownFolders folders;
    folders.set(dw::KnownFolder::Profile, home);
    folders.set(dw::KnownFolder::Cache, home / ".cache");
    const dw::FakeEnvironment env;
    auto table = dw::scan::linux_junk_categories(folders, env);
    table.resize(1);
    return table;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 marks a usage error; 1 is kept for a failed scan.
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s make|locations|scan HOME\n", argv[0]);
        return 2;
    }
    // Making the path absolute lets the printed locations be used from any working folder, as du
    // -s needs.
    const fs::path home = fs::absolute(argv[2]);
    if (std::strcmp(argv[1], "make") == 0) {
        make(home);
        return 0;
    }
    const auto table = caches_of(home);
    if (std::strcmp(argv[1], "locations") == 0) {
        for (const auto& l : table[0].locations) std::printf("%s\n", l.path.c_str());
        return 0;
    }
    // Nothing ever sets stop and no progress callback is given, so the scan always runs to the
    // end.
    std::atomic<bool> stop{false};
    const auto report = dw::scan::run_junk_scan(table, {}, stop);
    if (!report) return 1;
    std::uint64_t files = 0;
    // File counts are summed over entries, while bytes come from the report's total, which here
    // covers only the single category.
    for (const auto& e : report->categories[0].entries) files += e.files;
    std::printf("locations %zu entries %zu files %llu bytes %llu\n", table[0].locations.size(),
                report->categories[0].entries.size(), static_cast<unsigned long long>(files),
                static_cast<unsigned long long>(report->total_bytes));
    return 0;
}
