// Reading file contents into a hasher, one file open at a time, through one buffer allocated
// for the whole search.
//
//   ReadSome, read_some_from_system   the read primitive (tests pass one that reads short)
//   ContentReader                     files below an opened root, each checked to be the very file
//                                     the walk saw (FileStamp) before a byte of it is hashed; the
//                                     staging is StagedReader's, over the system's FileAccess
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "common/result.hpp"
#include "duplicates/file_stamp.hpp"
#include "fs/entry.hpp"
#include "hashing/blake3_hasher.hpp"

namespace dw::engine {

// Reads up to `size` bytes of an open file (the system's descriptor or handle) from `offset` into
// `buffer`: the number read, 0 at the end, -1 on an error. A read may return fewer bytes than
// asked long before the end (network and FUSE file systems do), so callers read on until 0.
using ReadSome = std::int64_t (*)(std::intptr_t file, std::uint64_t offset, unsigned char* buffer,
                                  std::size_t size);

// The system's read at an offset, retried when a signal interrupts it.
std::int64_t read_some_from_system(std::intptr_t file, std::uint64_t offset, unsigned char* buffer,
                                   std::size_t size);

class ContentReader {
public:
    // Opens `root`, below which files are named from then on (sparing the kernel the root's own
    // path for every file). Fails with the system's text when it cannot be opened: relative
    // names must never be read from anywhere else.
    static dw::Expected<ContentReader, std::string> open(const std::filesystem::path& root,
                                                         ReadSome read_some = read_some_from_system);
    ~ContentReader();
    ContentReader(ContentReader&&) noexcept;
    ContentReader& operator=(ContentReader&&) noexcept;

    // Files are opened as themselves, never through a link at their own name, and without
    // waiting (a pipe put in a file's place would hold the open until a writer came, and the
    // search and its stop with it). What opens must then be the regular file of `seen` (the
    // walk's identity, length and last-write time): anything else is not read.

    // `path` is relative to the root. Feeds the file's first min(`seen.size`, `limit`) bytes to
    // `hasher`, reading on until they are all in. False if it cannot be opened or read, if it is
    // no longer the file the walk saw, or if it ends early; `hasher` is then unusable.
    bool hash_first_part(const dw::fs::NativeChar* path, const FileStamp& seen, std::uint64_t limit,
                         Blake3Hasher& hasher);

    // Feeds everything from `offset` to the end of the file to `hasher`, in reads of up to
    // kFullReadBytes bytes. False as above, if it does not end at `seen.size`, or if `stop` (when
    // given) is set between two reads.
    bool hash_rest(const dw::fs::NativeChar* path, std::uint64_t offset, const FileStamp& seen, Blake3Hasher& hasher,
                   const std::atomic<bool>* stop = nullptr);

    std::uint64_t total_bytes_read() const;

private:
    // The staging over the system's file access (content_reader.cpp).
    struct Native;
    explicit ContentReader(std::unique_ptr<Native> native);

    std::unique_ptr<Native> native_;
};

}  // namespace dw::engine
