// The content reader's staging, written once for every system: which bytes of a file are read
// when, into which buffer, and what makes a file drop out. A system supplies only raw operations
// on the files below a root it holds open (linux/ and windows/file_access.hpp).
//
//   Extent          how far a reading will go, so that the system can read ahead to suit
//   FileAccess      what a system supplies: open a file as itself, say what it is, read at an offset
//   StagedReader    a file's first part, then its rest from where the first part ended, each only
//                   from the very file the walk saw (FileStamp)
#pragma once

#include <algorithm>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "duplicates/file_stamp.hpp"
#include "fs/entry.hpp"
#include "hashing/blake3_hasher.hpp"

namespace dw::engine {

enum class Extent { FirstPart, ToTheEnd };

// `File` owns an open file and closes it when it ends; a default one (false) holds none.
template <class Files>
concept FileAccess = requires(Files& files, const typename Files::File& file, const dw::fs::NativeChar* path,
                              dw::fs::EntryAttributes& opened, std::uint64_t offset, unsigned char* buffer,
                              std::size_t size) {
    requires std::default_initializable<typename Files::File>;
    requires std::movable<typename Files::File>;
    { static_cast<bool>(file) };
    // `path`, relative to the root, opened as itself (never through a link at its name) and
    // without waiting (a pipe put in its place must not hold the open); an empty File when not.
    { files.open(path, Extent::FirstPart) } -> std::same_as<typename Files::File>;
    // What the open file is, read from the file itself; false when the system cannot say.
    { files.identify(file, opened) } -> std::same_as<bool>;
    // Up to `size` bytes from `offset`: the number read, 0 at the end, -1 on an error (a ReadSome).
    { files.read_at(file, offset, buffer, size) } -> std::same_as<std::int64_t>;
};

template <FileAccess Files>
class StagedReader {
public:
    // One buffer of `buffer_bytes` serves every read: a full-stage read fills it, and a first part
    // longer than it is hashed a buffer at a time.
    StagedReader(Files files, std::size_t buffer_bytes)
        : files_(std::move(files)), buffer_bytes_(buffer_bytes), buffer_(new unsigned char[buffer_bytes]) {}

    // Feeds the first min(`seen.size`, `limit`) bytes to `hasher`, reading on after short reads.
    // False if the file cannot be opened or read, is no longer the file the walk saw, or ends
    // early; `hasher` is then unusable.
    bool hash_first_part(const dw::fs::NativeChar* path, const FileStamp& seen, std::uint64_t limit,
                         Blake3Hasher& hasher) {
        const typename Files::File file = open_seen(path, seen, Extent::FirstPart);
        if (!file) return false;
        const std::uint64_t wanted = std::min(seen.size, limit);
        std::uint64_t at = 0;
        std::size_t held = 0;  // read into the buffer, not yet hashed
        while (at < wanted) {
            const std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(wanted - at, buffer_bytes_ - held));
            const std::int64_t got = files_.read_at(file, at, buffer_.get() + held, ask);
            if (got <= 0) return false;  // an error, or it ended early: shorter than the walk saw
            at += static_cast<std::uint64_t>(got);
            held += static_cast<std::size_t>(got);
            total_bytes_read_ += static_cast<std::uint64_t>(got);
            if (held == buffer_bytes_) {
                hasher.update(buffer_.get(), held);
                held = 0;
            }
        }
        // The usual first part is one read and one update, whatever the reads returned.
        hasher.update(buffer_.get(), held);
        return true;
    }

    // Feeds everything from `offset` to the end to `hasher`, asking a whole buffer each read so
    // that a file grown since it was opened shows it. False as above, if it does not end at
    // `seen.size`, or if `stop` (when given) is set between two reads.
    bool hash_rest(const dw::fs::NativeChar* path, std::uint64_t offset, const FileStamp& seen, Blake3Hasher& hasher,
                   const std::atomic<bool>* stop) {
        const typename Files::File file = open_seen(path, seen, Extent::ToTheEnd);
        if (!file) return false;
        std::uint64_t at = offset;
        while (at < seen.size) {
            if (stop && stop->load(std::memory_order_relaxed)) return false;
            const std::int64_t got = files_.read_at(file, at, buffer_.get(), buffer_bytes_);
            if (got <= 0) return false;  // an error, or it ended early: shorter than the walk saw
            at += static_cast<std::uint64_t>(got);
            total_bytes_read_ += static_cast<std::uint64_t>(got);
            if (at > seen.size) return false;  // it grew since it was opened
            hasher.update(buffer_.get(), static_cast<std::size_t>(got));
        }
        return at == seen.size;
    }

    std::uint64_t total_bytes_read() const { return total_bytes_read_; }

private:
    // A folder on the way swapped for a link would lead the open to another file, perhaps of the
    // same length: only the open file's own identity, length and write time tell.
    typename Files::File open_seen(const dw::fs::NativeChar* path, const FileStamp& seen, Extent extent) {
        typename Files::File file = files_.open(path, extent);
        if (!file) return file;
        dw::fs::EntryAttributes opened;
        if (!files_.identify(file, opened) || !is_same_file(opened, seen)) return {};
        return file;
    }

    Files files_;
    std::size_t buffer_bytes_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::uint64_t total_bytes_read_ = 0;
};

}  // namespace dw::engine
