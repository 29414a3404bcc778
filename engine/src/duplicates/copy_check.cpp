/*
 * Checks a reported copy by reading it whole, as itself, and comparing the result with its set's
 * digest; any failure to open or read counts as Differs.
 */
#include "duplicates/copy_check.hpp"

#include "duplicates/content_reader.hpp"
#include "duplicates/find_duplicates.hpp"

namespace dw::engine {

CopyCheck check_copy(const std::filesystem::path& path, const FileStamp& seen, const Digest& digest,
                     const std::atomic<bool>& stop) {
    // The reader names files below a folder it holds open; the file's own folder serves.
    auto reader = ContentReader::open(path.parent_path());
    if (!reader) return CopyCheck::Differs;
    const dw::fs::NativeString name = path.filename().native();
    Blake3Hasher hasher;
    if (!reader->hash_first_part(name.c_str(), seen, kFirstPartBytes, hasher)) return CopyCheck::Differs;
    // Files up to kFirstPartBytes are whole after the first part; larger ones go on from that
    // offset in the same hasher. A failure with stop set reads as Stopped.
    if (seen.size > kFirstPartBytes && !reader->hash_rest(name.c_str(), kFirstPartBytes, seen, hasher, &stop)) {
        return stop.load() ? CopyCheck::Stopped : CopyCheck::Differs;
    }
    return hasher.digest() == digest ? CopyCheck::Holds : CopyCheck::Differs;
}

}  // namespace dw::engine
