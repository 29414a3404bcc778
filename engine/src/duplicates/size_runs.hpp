// The first narrowing: files that share their size with another file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dw::engine {

struct SizedFile {
    std::uint64_t size = 0;
    std::size_t path = 0;  // position of the path in the walk's path store; grows in walk order
};

struct SizeRun {
    std::uint64_t size = 0;
    std::size_t begin = 0;  // range of `files` after shared_size_runs has reordered it
    std::size_t end = 0;
};

// Reorders `files` so that files of one size are adjacent and keep their walk order, and returns
// the runs of sizes held by at least two files, in the order the walk first met each size.
std::vector<SizeRun> shared_size_runs(std::vector<SizedFile>& files);

}  // namespace dw::engine
