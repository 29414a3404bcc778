// Reading file contents into a hasher, one file open at a time, through one buffer allocated
// for the whole search.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "fs/entry.hpp"
#include "hashing/blake3_hasher.hpp"

namespace dw::engine {

class ContentReader {
public:
    // Files are named relative to `root` (opened once), which spares the kernel looking up the
    // root's own path again for every file.
    explicit ContentReader(const std::filesystem::path& root);
    ~ContentReader();
    ContentReader(const ContentReader&) = delete;
    ContentReader& operator=(const ContentReader&) = delete;

    // `path` is relative to the root, or absolute. Feeds the file's first `limit` bytes (fewer if
    // it is shorter) to `hasher`, repeating reads until the limit or the end; `bytes_read`
    // receives how many. False if it cannot be opened or read; `hasher` is then unusable.
    bool hash_first_part(const dw::fs::NativeChar* path, std::uint64_t limit, Blake3Hasher& hasher,
                         std::uint64_t& bytes_read);

    // Feeds everything from `offset` to the end of the file to `hasher`, in reads of up to
    // kFullReadBytes bytes. False if it cannot be opened or read.
    bool hash_rest(const dw::fs::NativeChar* path, std::uint64_t offset, Blake3Hasher& hasher);

    std::uint64_t total_bytes_read() const { return total_bytes_read_; }

private:
    // What the system's implementation keeps open (linux/ or windows/content_reader.cpp).
    struct Native;
    std::unique_ptr<Native> native_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::uint64_t total_bytes_read_ = 0;
};

}  // namespace dw::engine
