// Whether a copy the duplicate finder reported still stands: the very file the search saw, still
// holding the bytes of its set. What a removal of the other copies leans on.
//
//   CopyCheck     Holds, Differs, or Stopped before the answer was known
//   check_copy    reads the file whole, as itself, and compares its digest with the set's
#pragma once

#include <atomic>
#include <filesystem>

#include "duplicates/file_stamp.hpp"
#include "hashing/blake3_hasher.hpp"

namespace dw::engine {

enum class CopyCheck { Holds, Differs, Stopped };

// Holds when `path` opens, without following a link at its name, as the regular file of `seen`
// and its whole content hashes to `digest`. Anything that cannot be opened or read Differs.
// `stop` is read between reads of a large file.
CopyCheck check_copy(const std::filesystem::path& path, const FileStamp& seen, const Digest& digest,
                     const std::atomic<bool>& stop);

}  // namespace dw::engine
