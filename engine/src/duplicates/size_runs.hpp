// The first narrowing: files that share their size with another file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "duplicates/file_stamp.hpp"
#include "fs/entry.hpp"

namespace dw::engine {

struct SizedFile {
    std::uint64_t size = 0;
    std::size_t path = 0;  // position of the path in the walk's path store; grows in walk order
    // Which file the walk found there and when it was last written: what is read later must
    // still be that file.
    dw::fs::FileId id;
    dw::fs::FileTime last_write = 0;

    FileStamp stamp() const { return FileStamp{id, size, last_write}; }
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
