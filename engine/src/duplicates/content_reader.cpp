/*
 * Gives ContentReader its body: Native is a StagedReader over SystemFileAccess, named only in the
 * header and defined here. open first opens the root through SystemFileAccess and only then builds
 * the staging around it. Each hashing call and the byte count go straight through to that staging.
 */
#include "duplicates/content_reader.hpp"

#include "duplicates/find_duplicates.hpp"
#include "duplicates/staged_reader.hpp"
#include "duplicates/system_file_access.hpp"

namespace dw::engine {

struct ContentReader::Native : StagedReader<SystemFileAccess> {
    using StagedReader::StagedReader;
};

dw::Expected<ContentReader, std::string> ContentReader::open(const std::filesystem::path& root, ReadSome read_some) {
    auto files = SystemFileAccess::open_root(root, read_some);
    // A root that cannot be opened passes on the system's text as the error, and no reader is
    // built.
    if (!files) return dw::fail(std::move(files.error()));
    // The staging gets kFullReadBytes, the most that one read of hash_rest asks for.
    return ContentReader(std::make_unique<Native>(std::move(*files), kFullReadBytes));
}

ContentReader::ContentReader(std::unique_ptr<Native> native) : native_(std::move(native)) {}
// Defaulted here, where Native is complete, since unique_ptr needs the full type to delete it.
ContentReader::~ContentReader() = default;
ContentReader::ContentReader(ContentReader&&) noexcept = default;
ContentReader& ContentReader::operator=(ContentReader&&) noexcept = default;

bool ContentReader::hash_first_part(const dw::fs::NativeChar* path, const FileStamp& seen, std::uint64_t limit,
                                    Blake3Hasher& hasher) {
    return native_->hash_first_part(path, seen, limit, hasher);
}

bool ContentReader::hash_rest(const dw::fs::NativeChar* path, std::uint64_t offset, const FileStamp& seen,
                              Blake3Hasher& hasher, const std::atomic<bool>* stop) {
    return native_->hash_rest(path, offset, seen, hasher, stop);
}

std::uint64_t ContentReader::total_bytes_read() const { return native_->total_bytes_read(); }

}  // namespace dw::engine
