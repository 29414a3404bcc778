// Merges known duplicate sets by shared blocks (or hard links) and prints what it gained:
//   dw_bench_merge ROOT LIST [sharedBlocks|hardLinks]
// LIST holds the sets as fdupes prints them (paths one per line, the kept file first, a blank
// line after each set); ROOT is the searched folder the merge may act in.
#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "clean/merge_files.hpp"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ROOT LIST [sharedBlocks|hardLinks]\n", argv[0]);
        return 2;
    }
    const auto method = dw::parse_merge_method(argc > 3 ? argv[3] : "sharedBlocks");
    if (!method) {
        std::fprintf(stderr, "unknown method %s\n", argv[3]);
        return 2;
    }
    std::vector<dw::MergeSet> sets;
    std::ifstream list(argv[2]);
    dw::MergeSet current;
    auto flush = [&] {
        if (!current.kept.empty()) sets.push_back(std::move(current));
        current = {};
    };
    for (std::string line; std::getline(list, line);) {
        if (line.empty())
            flush();
        else if (current.kept.empty())
            current.kept = line;
        else
            current.copies.push_back(line);
    }
    flush();
    std::atomic<bool> stop{false};
    const auto s = dw::run_merge(sets, *method, {argv[1]}, stop, {});
    std::printf("merged %llu changed %llu failed %llu shared %llu gained %llu\n",
                static_cast<unsigned long long>(s.merged_count), static_cast<unsigned long long>(s.changed_count),
                static_cast<unsigned long long>(s.failed_count), static_cast<unsigned long long>(s.shared_bytes),
                static_cast<unsigned long long>(s.gained_bytes));
    for (std::size_t i = 0; i < s.failures.size() && i < 5; ++i)
        std::fprintf(stderr, "%s: %s\n", s.failures[i].path.c_str(), s.failures[i].error.c_str());
    return s.failed_count == 0 ? 0 : 1;
}
