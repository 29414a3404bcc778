#include "clean/clean_files.hpp"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "clean/removal_plan.hpp"
#include "fs/path_query.hpp"
#include "fs/removal.hpp"

namespace dw {
namespace stdfs = std::filesystem;
namespace {

// Below this many paths a second thread costs more than it saves.
constexpr std::size_t kSideBySideFrom = 16;
// Entries a thread takes at a time: small enough that both threads finish together.
constexpr std::size_t kLongestSpan = 32;

struct PathOutcome {
    bool removed = false;
    std::uint64_t freed = 0;
    std::string error;  // the system's words, when it gave any
};

// The path checked against the scope is what moves: it is never resolved again, since a link
// swapped in since the check would then lead the move outside. The recycle bin reaches it the
// way permanent removal does, through folders opened without following links.
PathOutcome move_to_trash(const stdfs::path& canonical, RecycleBin* bin) {
    std::uint64_t size = dw::fs::measure_tree(canonical);
    if (!bin) return {};
    auto moved = bin->move_to_trash(canonical);
    if (!moved) return {false, 0, std::move(moved).error()};  // nothing of it moved: nothing freed
    return {true, size, {}};
}

void count(CleanSummary& summary, PathOutcome out) {
    summary.freed_bytes += out.freed;
    ++(out.removed ? summary.deleted_count : summary.failed_count);
    if (!out.removed && summary.first_error.empty()) summary.first_error = std::move(out.error);
}

// Every path resolved and checked against the scope up front, so the removals can be shared.
std::vector<PlannedEntry> plan(const std::vector<stdfs::path>& paths, const std::vector<stdfs::path>& roots) {
    std::vector<PlannedEntry> entries;
    entries.reserve(paths.size());
    dw::fs::CanonicalPaths resolver;
    for (const auto& path : paths) {
        PlannedEntry& e = entries.emplace_back();
        e.given = &path;
        if (auto canonical = resolver.resolve(path)) {
            e.resolved = true;
            e.removes = inside_any(*canonical, roots);
            if (canonical->native() != path.native()) e.canonical = std::move(*canonical);
        }
    }
    return entries;
}

// Removes the planned entries on the calling thread and one more, span by span; the outcomes
// are joined in the paths' order, and progress is reported in that order from this thread, so
// the summary and the reports are those of one thread removing the paths one by one. Disks
// whose removals wait on the device (a discard for each freed file) overlap the two threads'
// waits.
class SideBySide {
public:
    SideBySide(const std::vector<PlannedEntry>& entries, const std::atomic<bool>& cancel, const CleanProgress& progress)
        : entries_(entries),
          spans_(removal_spans(entries, kLongestSpan)),
          outcomes_(entries.size()),
          done_(std::make_unique<std::atomic<bool>[]>(entries.size())),
          cancel_(cancel),
          progress_(progress) {}

    Expected<CleanSummary, TaskError> run() {
        // This thread takes the first span before the other starts, so the first report (and
        // a stop made at it) comes as early as with one thread.
        const std::size_t first = next_span_++;
        std::thread helper;
        try {
            helper = std::thread([this] { work(false, next_span_++); });
        } catch (const std::system_error&) {
            // No second thread: this one removes everything, in the same order.
        }
        work(true, first);
        if (helper.joinable()) {
            {
                std::unique_lock lock(mutex_);
                while (!helper_finished_) {
                    changed_.wait_for(lock, std::chrono::milliseconds(20));
                    lock.unlock();
                    report();
                    lock.lock();
                }
            }
            helper.join();
        }
        report();
        if (!failure_.empty()) return fail(TaskError::io(failure_));
        CleanSummary summary;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (!done_[i].load(std::memory_order_acquire)) {
                summary.stopped = true;  // a stop request left it
                continue;
            }
            const PlannedEntry& e = entries_[i];
            if (!e.resolved) {
                ++summary.failed_count;
                ++summary.missing_count;
            } else if (!e.removes) {
                ++summary.failed_count;
                ++summary.outside_count;
            } else {
                count(summary, std::move(outcomes_[i]));
            }
        }
        return summary;
    }

private:
    void work(bool reports, std::size_t first) {
        try {
            dw::fs::RemovalBatch remover;
            for (std::size_t s = first; s < spans_.size() && !stop_; s = next_span_++) {
                for (std::size_t i = spans_[s].begin; i < spans_[s].end; ++i) {
                    if (cancel_.load()) {
                        stop_ = true;
                        break;
                    }
                    if (entries_[i].removes) {
                        auto r = remover.remove(entries_[i].resolved_path());
                        outcomes_[i] = {r.removed, r.freed_bytes, {}};
                    }
                    done_[i].store(true, std::memory_order_release);
                    if (reports) report();
                }
            }
        } catch (const std::exception& e) {
            halt(e.what());
        } catch (...) {
            halt("unexpected failure");
        }
        if (!reports) {
            std::lock_guard lock(mutex_);
            helper_finished_ = true;
            changed_.notify_all();
        }
    }

    void halt(const char* why) {
        stop_ = true;
        std::lock_guard lock(mutex_);
        if (failure_.empty()) failure_ = why;
    }

    // Reports each path once, in order, as soon as it and every path before it are done.
    void report() {
        while (reported_ < entries_.size() && done_[reported_].load(std::memory_order_acquire)) {
            ++reported_;
            if (progress_) progress_(reported_, entries_.size());
        }
    }

    const std::vector<PlannedEntry>& entries_;
    const std::vector<Span> spans_;
    std::vector<PathOutcome> outcomes_;  // each written by the thread that removed its entry
    std::unique_ptr<std::atomic<bool>[]> done_;
    const std::atomic<bool>& cancel_;
    const CleanProgress& progress_;
    std::atomic<std::size_t> next_span_{0};
    std::atomic<bool> stop_{false};
    std::size_t reported_ = 0;  // only the calling thread reports
    std::mutex mutex_;
    std::condition_variable changed_;
    bool helper_finished_ = false;
    std::string failure_;
};

}  // namespace

Expected<CleanSummary, TaskError> run_clean(const std::vector<stdfs::path>& paths, CleanMode mode,
                                            const std::vector<stdfs::path>& roots, RecycleBin* recycle_bin,
                                            const std::atomic<bool>& cancel, const CleanProgress& progress,
                                            const RemovalCheck& may_remove) {
    std::vector<stdfs::path> canonical_roots;
    for (const auto& r : roots)
        if (auto c = dw::fs::canonical_path(r)) canonical_roots.push_back(*c);

    // A check before each removal may depend on what went before it (the kept copy of a
    // duplicate), and the bin moves one item at a time: those stay on one thread.
    if (mode == CleanMode::Permanent && !may_remove && paths.size() >= kSideBySideFrom) {
        const std::vector<PlannedEntry> entries = plan(paths, canonical_roots);
        if (order_free(entries)) return SideBySide(entries, cancel, progress).run();
    }

    CleanSummary summary;
    // Entries come grouped by folder; both keep the last folder for the next entry.
    dw::fs::CanonicalPaths resolver;
    dw::fs::RemovalBatch remover;
    const std::uint64_t total = paths.size();
    std::uint64_t done = 0;
    for (const auto& path : paths) {
        if (cancel.load()) {
            summary.stopped = true;
            return summary;
        }
        ++done;
        auto canonical = resolver.resolve(path);
        if (!canonical) {
            ++summary.failed_count;
            ++summary.missing_count;
        } else if (!inside_any(*canonical, canonical_roots)) {
            ++summary.failed_count;
            ++summary.outside_count;
        } else if (may_remove && !may_remove(path, *canonical)) {
            ++summary.failed_count;
            ++summary.refused_count;
        } else {
            // From here on the resolved path is what is measured and removed.
            if (mode == CleanMode::Permanent) {
                auto r = remover.remove(*canonical);
                count(summary, {r.removed, r.freed_bytes, {}});
            } else {
                count(summary, move_to_trash(*canonical, recycle_bin));
            }
        }
        if (progress) progress(done, total);
    }
    return summary;
}

Json clean_summary_to_json(const CleanSummary& s) {
    Json j = Json::object();
    j["freedBytes"] = s.freed_bytes;
    j["deletedCount"] = s.deleted_count;
    j["failedCount"] = s.failed_count;
    j["missingCount"] = s.missing_count;
    j["outsideCount"] = s.outside_count;
    j["refusedCount"] = s.refused_count;
    j["firstError"] = s.first_error;
    j["stopped"] = s.stopped;
    return j;
}

}  // namespace dw
