// Running a clean directly, with its progress reports kept.
#pragma once

#include <atomic>
#include <filesystem>
#include <utility>
#include <vector>

#include "clean/clean_files.hpp"

namespace dw {

// Collects every progress report from the clean as a (done, total) pair, in the order the reports
// arrive. `cancel` is passed to run_clean by reference, so a test that sets it to true, for
// example from its own progress callback, asks the clean in progress to stop.
struct CleanRun {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    std::atomic<bool> cancel{false};
    Expected<CleanSummary, TaskError> run(const std::vector<std::filesystem::path>& paths,
                                          const std::vector<std::filesystem::path>& roots,
                                          CleanMode mode = CleanMode::Permanent, RecycleBin* bin = nullptr) {
        return run_clean(paths, mode, roots, bin, cancel,
                         [this](std::uint64_t d, std::uint64_t t) { progress.emplace_back(d, t); });
    }
};

// Refuses every item with "no trash here", so a trash-mode clean through this bin counts each path
// as failed and frees nothing.
struct FailingBin final : RecycleBin {
    Expected<void, std::string> move_to_trash(const std::filesystem::path&) override {
        return fail(std::string("no trash here"));
    }
};

}  // namespace dw
