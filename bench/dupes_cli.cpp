// Runs the duplicate finder on a folder and prints its groups in a canonical form: one line per
// group, "SIZE<TAB>PATH<TAB>PATH...", groups sorted by their text. With --stats, the search's
// counters go to standard error, with the resident memory the process kept once the search
// returned (the report is still held, as the program holds it while sending).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "duplicates/find_duplicates.hpp"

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
    dw::engine::DuplicateSearchCounters counters;
    const auto result = dw::engine::find_duplicates(argv[1], stop, {}, counters);
    if (!result.has_value()) {
        std::fprintf(stderr, "%s\n", result.error().text().c_str());
        return 1;
    }
    const unsigned long long kept_kib = resident_kib();
    std::vector<std::string> lines;
    lines.reserve(result->groups.size());
    for (const auto& group : result->groups) {
        std::string line = std::to_string(group.bytes_each);
        for (const auto& path : group.paths) line += "\t" + path.native();
        lines.push_back(std::move(line));
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (stats) {
        std::fprintf(stderr, "scanned %llu candidates %llu full_stage %llu bytes_read %llu groups %zu wasted %llu rss_after_kib %llu\n",
                     static_cast<unsigned long long>(result->scanned_files),
                     static_cast<unsigned long long>(counters.candidate_files),
                     static_cast<unsigned long long>(counters.full_stage_files),
                     static_cast<unsigned long long>(counters.bytes_read), result->groups.size(),
                     static_cast<unsigned long long>(result->wasted_bytes), kept_kib);
    }
    return 0;
}
