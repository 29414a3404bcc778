// What the walk saw of a file, so that a file opened later can be told apart from whatever may
// have taken its place since (a link, a pipe, another file renamed over it, the same file written).
//
//   FileStamp     identity, length and last-write time as the walk listed them
//   is_same_file  an opened file's own attributes against its stamp
#pragma once

#include <cstdint>

#include "fs/entry.hpp"

namespace dw::engine {

struct FileStamp {
    dw::fs::FileId id;
    std::uint64_t size = 0;
    dw::fs::FileTime last_write = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// True when `opened` (read from the open file itself) is a regular file with the stamp's identity,
// length and last-write time. A stamp without a file index (a file system that lists none) is
// held to its device, length and time alone.
constexpr bool is_same_file(const dw::fs::EntryAttributes& opened, const FileStamp& seen) {
    return opened.kind == dw::fs::EntryKind::File && opened.size == seen.size &&
           opened.last_write == seen.last_write && opened.id.device == seen.id.device &&
           (seen.id.index == 0 || opened.id.index == seen.id.index);
}

}  // namespace dw::engine
