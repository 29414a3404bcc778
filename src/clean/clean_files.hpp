// Removing chosen paths, only inside the folders a tool looked at.
//
//   CleanSummary      freed bytes, entries handled completely, entries that failed and why,
//                     whether a stop request cut the clean short
//   RemovalCheck      a last word on each path before it is removed
//   run_clean         the worker: canonical roots, scope test, removal path by path
//   clean_summary_to_json
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bridge/json.hpp"
#include "clean/clean_rules.hpp"
#include "common/result.hpp"
#include "common/task_error.hpp"
#include "platform/recycle_bin.hpp"

namespace dw {

struct CleanSummary {
    std::uint64_t freed_bytes = 0;
    std::uint64_t deleted_count = 0;
    std::uint64_t failed_count = 0;
    // Of the failed entries: those that no longer existed (or could not be resolved), and those
    // that lay outside every root. The rest were found but could not be removed.
    std::uint64_t missing_count = 0;
    std::uint64_t outside_count = 0;
    // Of the failed entries: those the last check before removal refused (a duplicate whose kept
    // copy no longer stands as the search saw it).
    std::uint64_t refused_count = 0;
    // The system's words for the first entry it would not remove, when it gave any (the recycle
    // bin does; permanent removal does not).
    std::string first_error;
    // A stop request ended the clean early: the counts cover the entries looked at until then,
    // and what was removed stays removed.
    bool stopped = false;
};

// Called after each path with the number looked at so far and the total.
using CleanProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Asked just before a path inside the scope is removed, with the path as given and what it
// resolved to; false counts the path as failed and leaves it in place.
using RemovalCheck = std::function<bool(const std::filesystem::path& given, const std::filesystem::path& canonical)>;

// Removes each path that lies strictly inside one of `roots` (both made canonical first), in the
// given order; anything else, and anything `may_remove` (when given) refuses, counts as failed.
// `recycle_bin` is used for CleanMode::Trash (a null one fails every path). A stop request is
// honoured between paths and returns the summary so far, marked as stopped: the user must learn
// what was already removed.
Expected<CleanSummary, TaskError> run_clean(const std::vector<std::filesystem::path>& paths, CleanMode mode,
                                            const std::vector<std::filesystem::path>& roots, RecycleBin* recycle_bin,
                                            const std::atomic<bool>& cancel, const CleanProgress& progress,
                                            const RemovalCheck& may_remove = {});

Json clean_summary_to_json(const CleanSummary& s);

}  // namespace dw
