// Runs the duplicate finder on a folder and prints its groups in a canonical form: one line per
// group, "SIZE<TAB>PATH<TAB>PATH...", groups sorted by their text. With --stats, the search's
// counters go to standard error.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "duplicates/find_duplicates.hpp"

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
        std::fprintf(stderr, "scanned %llu candidates %llu full_stage %llu bytes_read %llu groups %zu wasted %llu\n",
                     static_cast<unsigned long long>(result->scanned_files),
                     static_cast<unsigned long long>(counters.candidate_files),
                     static_cast<unsigned long long>(counters.full_stage_files),
                     static_cast<unsigned long long>(counters.bytes_read), result->groups.size(),
                     static_cast<unsigned long long>(result->wasted_bytes));
    }
    return 0;
}
