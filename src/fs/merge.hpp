// Storing identical files once while every path stays: a copy made to share the kept file's
// blocks (the file system's copy-on-write cloning), or replaced by a hard link to it. Both files
// are reached through folders opened one by one without following links, as the removal does, so
// a link swapped in above either after the caller checked the path leads nowhere. Pass canonical
// paths.
//
//   MergeMethod, MergeFacts     the two ways, and what decides which a pair allows
//   methods_for                 the rule (pure): which methods the facts allow, or why none
//   read_merge_facts            the facts of one pair, from the disk
//   MergeStatus, MergeOutcome   what one copy's merge did
//   MergeSource                 the kept file held open while its copies are merged into it
//   free_space, settle          the measured gain: a file system's free bytes, once committed
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace dw::fs {

enum class MergeMethod { SharedBlocks, HardLinks };

// What one pair (the kept file, one copy) is, as far as merging goes.
struct MergeFacts {
    bool same_device = false;   // both on one file system
    bool same_file = false;     // the two names are one file already
    bool read_only = false;     // the copy's file system is mounted read-only
    bool copy_writable = true;  // this user may change the copy and its folder
    bool cloning = false;       // the file system shares blocks between files on request
    bool links = false;         // the file system keeps several names for one file
};

// The methods a pair allows; when none, `reason` says why in the user's words.
struct MergeSupport {
    bool shared_blocks = false;
    bool hard_links = false;
    std::string reason;

    bool allows(MergeMethod m) const { return m == MergeMethod::SharedBlocks ? shared_blocks : hard_links; }
};

// The texts of `MergeSupport::reason`.
inline constexpr std::string_view kReasonDifferentDevices = "different devices";
inline constexpr std::string_view kReasonNoMethod = "no cloning and no links on this file system";
inline constexpr std::string_view kReasonReadOnly = "read-only";
inline constexpr std::string_view kReasonNotWritable = "not writable";
inline constexpr std::string_view kReasonSameFile = "already one file";

MergeSupport methods_for(const MergeFacts& facts);

// The facts of one pair as the merge would open it; the system's text when either file cannot be
// opened as a regular file (a link at its name included).
Expected<MergeFacts, std::string> read_merge_facts(const std::filesystem::path& kept,
                                                   const std::filesystem::path& copy);

enum class MergeStatus {
    Merged,   // the copy now shares the kept file's blocks, or is a name of it
    Changed,  // the copy's bytes are no longer the kept file's: left as it was
    Failed,   // refused or failed: `error` says why; the copy is as it was
};

struct MergeOutcome {
    MergeStatus status = MergeStatus::Failed;
    // Shared blocks: the bytes the kernel reported shared. Hard links: the copy's size.
    std::uint64_t shared_bytes = 0;
    std::string error;
};

// The kept file, opened once for all its copies.
class MergeSource {
public:
    // Opens `kept` as a regular file, never through a link.
    static Expected<MergeSource, std::string> open(const std::filesystem::path& kept);

    MergeSource(MergeSource&&) noexcept;
    MergeSource& operator=(MergeSource&&) noexcept;
    ~MergeSource();

    std::uint64_t size() const;

    // Merges `copy` into the kept file by `method`, if methods_for allows it for the pair.
    // Shared blocks: the kernel compares and shares range by range and shares nothing where the
    // bytes differ, so a copy changed since the search comes back Changed (the ranges before the
    // change may share blocks by then; every byte of both files stays as it was). Hard links: a
    // full byte compare, then a link under a temporary name in the copy's folder renamed over the
    // copy; any failed step leaves the copy as it was and no temporary name behind. `stop` is
    // seen between ranges and during the compare.
    MergeOutcome merge(const std::filesystem::path& copy, MergeMethod method, const std::atomic<bool>& stop) const;

    struct Native;  // the system's handle of the kept file and its folder

private:
    explicit MergeSource(std::unique_ptr<Native> native);
    std::unique_ptr<Native> native_;
};

// The free bytes of the file system holding `path`, as an unprivileged user may use them.
std::optional<std::uint64_t> free_space(const std::filesystem::path& path);

// Commits the file system's pending changes and waits until the blocks a merge released are
// counted as free (some file systems release them in the background), so free_space sees them.
void settle(const std::filesystem::path& path);

}  // namespace dw::fs
