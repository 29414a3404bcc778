// Saving the space of duplicate copies while every path stays: each copy shares the kept file's
// blocks, or (on request) becomes a hard link to it. The same scope as a duplicate clean: every
// path strictly inside the latest duplicate search's root, named as itself (not through a link),
// and reached through folders opened without following links.
//
//   MergeSet                  one kept path and its copies, as the page sends them
//   parse_merge_method        "sharedBlocks" or "hardLinks", exactly
//   SetMethods, merge_methods which methods each set allows, or why none (quick: no byte is read)
//   MergeSummary, run_merge   the worker: per copy merged, changed since the search, or failed
//                             with its reason; the free space gained, measured
//   *_to_json
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/arg_decoder.hpp"
#include "bridge/json.hpp"
#include "fs/merge.hpp"

namespace dw {

struct MergeSet {
    std::filesystem::path kept;
    std::vector<std::filesystem::path> copies;
};

template <>
struct Decoder<MergeSet> {
    static constexpr std::string_view wanted = "a duplicate set";
    static Expected<MergeSet, std::string> decode(const Json& v);
};

std::optional<dw::fs::MergeMethod> parse_merge_method(std::string_view text);
std::string_view merge_method_name(dw::fs::MergeMethod method);

// The texts of refusals the scope makes (beside the file system's reasons of fs/merge.hpp).
inline constexpr std::string_view kOutsideSearch = "outside the searched folder";
inline constexpr std::string_view kThroughLink = "reached through a link";

// What one set allows: a method counts only when it applies to every copy of the set.
struct SetMethods {
    bool shared_blocks = false;
    bool hard_links = false;
    std::string reason;  // when neither applies
};

std::vector<SetMethods> merge_methods(const std::vector<MergeSet>& sets,
                                      const std::vector<std::filesystem::path>& roots);

struct MergeFailure {
    std::string path;
    std::string error;
};

struct MergeSummary {
    std::uint64_t merged_count = 0;
    std::uint64_t changed_count = 0;  // copies whose bytes differ from the kept file's by now
    std::uint64_t failed_count = 0;
    std::uint64_t shared_bytes = 0;  // the kernel's count of bytes shared, or the linked copies' sizes
    std::uint64_t free_before = 0;   // free bytes of the file systems merged on, before and after
    std::uint64_t free_after = 0;
    std::uint64_t gained_bytes = 0;      // what the file systems report freed, never below 0
    std::vector<MergeFailure> failures;  // each failed or changed copy with its reason (the first 200)
    bool stopped = false;
};

using MergeProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Merges every copy of every set into its kept file by `method`, in order. A stop request is
// honoured between copies (and between ranges of a long one) and returns the summary so far.
MergeSummary run_merge(const std::vector<MergeSet>& sets, dw::fs::MergeMethod method,
                       const std::vector<std::filesystem::path>& roots, const std::atomic<bool>& stop,
                       const MergeProgress& progress);

Json set_methods_to_json(const std::vector<SetMethods>& methods);
Json merge_summary_to_json(const MergeSummary& s, dw::fs::MergeMethod method);

}  // namespace dw
