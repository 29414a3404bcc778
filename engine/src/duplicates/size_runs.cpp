/*
 * Stable-sorts walked files by size so that each size's files stay in walk order, keeps the sizes
 * held by two or more files as runs, and orders those runs by their first file's path id.
 */
#include "duplicates/size_runs.hpp"

#include <algorithm>

namespace dw::engine {

std::vector<SizeRun> shared_size_runs(std::vector<SizedFile>& files) {
    std::stable_sort(files.begin(), files.end(),
                     [](const SizedFile& a, const SizedFile& b) { return a.size < b.size; });
    std::vector<SizeRun> runs;
    for (std::size_t begin = 0; begin < files.size();) {
        std::size_t end = begin + 1;
        while (end < files.size() && files[end].size == files[begin].size) ++end;
        // A size held by a single file can have no twin.
        if (end - begin >= 2) runs.push_back({files[begin].size, begin, end});
        begin = end;
    }
    // Each run starts with its size's first file in walk order.
    std::sort(runs.begin(), runs.end(),
              [&](const SizeRun& a, const SizeRun& b) { return files[a.begin].path < files[b.begin].path; });
    return runs;
}

}  // namespace dw::engine
