#include "duplicates/find_duplicates.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <thread>

#include "duplicates/content_reader.hpp"
#include "duplicates/digest_buckets.hpp"
#include "duplicates/group_order.hpp"
#include "duplicates/memory_release.hpp"
#include "duplicates/path_store.hpp"
#include "duplicates/size_runs.hpp"
#include "duplicates/split_walk.hpp"
#include "fs/path_text.hpp"

namespace dw::engine {

namespace {

// What one worker reuses from size to size: its reader (and so its buffer) and its scratch lists.
struct Worker {
    explicit Worker(ContentReader opened) : reader(std::move(opened)) {}
    ContentReader reader;
    std::vector<DigestOf> digests;
    std::vector<Digest> content;  // by member: the digest of its whole content, once known
    std::vector<Blake3Hasher> continued;
    std::vector<FoundGroup> found;
};

class DuplicateSearch {
public:
    DuplicateSearch(const std::filesystem::path& root, const std::atomic<bool>& stop,
                    const DuplicateProgressCallback& progress, ContentReader first_reader, ReadSome read_some)
        : root_(root),
          stop_(stop),
          progress_(progress),
          read_some_(read_some),
          first_reader_(std::move(first_reader)),
          kept_(kMaxGroups) {
        // Items below the root start with the root's text and a separator.
        root_prefix_ = root.native().size();
        if (root_prefix_ > 0 && root.native().back() != '/' &&
            root.native().back() != std::filesystem::path::preferred_separator) {
            ++root_prefix_;
        }
    }

    // The walk runs on every core too: listing folders is mostly the kernel's work, and on a
    // tree of many small files it is most of the search.
    bool walk() {
        SplitWalkOptions options;
        options.threads = cores();
        options.min_size = kSmallestConsideredFile;
        options.progress_every = kWalkProgressEvery;
        options.progress = [this](std::uint64_t kept) { report({DuplicatePhase::Walking, kept, 0, 0}); };
        WalkedFiles walked;
        if (!split_walk(root_, stop_, options, walked)) return false;
        paths_ = std::move(walked.paths);
        files_ = std::move(walked.files);
        scanned_ = files_.size();
        return true;
    }

    // Reads and hashes the files of shared sizes on one worker per core. Each worker takes whole
    // sizes, the costliest first so that no worker is left with a large one at the end; what a
    // size yields is kept by (size's walk position, group's position), so the report is the same
    // whatever order the workers finish in.
    bool compare_contents() {
        runs_ = shared_size_runs(files_);
        for (const SizeRun& run : runs_) total_to_hash_ += run.end - run.begin;
        order_.resize(runs_.size());
        std::iota(order_.begin(), order_.end(), std::size_t{0});
        std::stable_sort(order_.begin(), order_.end(),
                         [&](std::size_t a, std::size_t b) { return cost(runs_[a]) > cost(runs_[b]); });

        const std::size_t wanted = std::max<std::size_t>(1, std::min(cores(), runs_.size()));
        workers_.push_back(std::make_unique<Worker>(std::move(*first_reader_)));
        first_reader_.reset();
        // The root opened once already; should it fail now, fewer workers do the same work.
        while (workers_.size() < wanted) {
            auto reader = ContentReader::open(root_, read_some_);
            if (!reader) break;
            workers_.push_back(std::make_unique<Worker>(std::move(*reader)));
        }
        const std::size_t count = workers_.size();
        std::vector<std::exception_ptr> failures(count);
        {
            std::vector<std::jthread> threads;
            for (std::size_t i = 1; i < count; ++i)
                threads.emplace_back([this, i, &failures] { work_guarded(*workers_[i], failures[i]); });
            work_guarded(*workers_[0], failures[0]);
        }
        // Nothing thrown on a worker is lost or escapes its thread: it surfaces here, as it would
        // have on one thread.
        for (const auto& failure : failures)
            if (failure) std::rethrow_exception(failure);
        return !cancelled_.load();
    }

    void count(DuplicateSearchCounters& counters) const {
        counters.candidate_files = total_to_hash_;
        counters.full_stage_files = full_stage_files_.load();
        counters.bytes_read = 0;
        for (const auto& worker : workers_) counters.bytes_read += worker->reader.total_bytes_read();
    }

    DuplicateReport finish() {
        DuplicateReport report;
        report.root = root_;
        report.scanned_files = scanned_;
        for (const FoundGroup& found : kept_.take_ordered()) {
            DuplicateGroup group = to_group(found);
            report.wasted_bytes += group.waste();
            report.groups.push_back(std::move(group));
        }
        return report;
    }

private:
    static std::size_t cores() { return std::max(1u, std::thread::hardware_concurrency()); }

    bool stopped() const { return stop_.load(std::memory_order_relaxed); }

    static std::uint64_t cost(const SizeRun& run) { return run.size * (run.end - run.begin); }

    void report(const DuplicateProgress& progress) {
        if (progress_) progress_(progress);
    }

    void work_guarded(Worker& worker, std::exception_ptr& failure) {
        try {
            work(worker);
        } catch (...) {
            failure = std::current_exception();
            cancelled_ = true;  // the other workers stop at their next size
        }
    }

    void work(Worker& worker) {
        for (;;) {
            if (cancelled_.load(std::memory_order_relaxed)) return;
            const std::size_t next = next_.fetch_add(1);
            if (next >= order_.size()) return;
            if (stopped() || !compare_run(order_[next], worker)) {
                cancelled_ = true;
                return;
            }
        }
    }

    // Hashing reports come from whichever worker hashed the file, one at a time and in order,
    // so the counts the page sees only grow.
    void count_hashed() {
        std::lock_guard lock(progress_mutex_);
        ++hashed_;
        if (hashed_ % kHashProgressEvery == 0) report({DuplicatePhase::Hashing, scanned_, hashed_, total_to_hash_});
    }

    bool compare_run(std::size_t run_index, Worker& w) {
        const SizeRun& run = runs_[run_index];
        const std::uint64_t size = run.size;
        const std::size_t count = run.end - run.begin;
        const bool whole_in_first_part = size <= kFirstPartBytes;
        // Larger files keep their hasher after the first part, so the full stage goes on from
        // there instead of reading those bytes again.
        if (!whole_in_first_part && w.continued.size() < count) w.continued.resize(count);
        if (w.content.size() < count) w.content.resize(count);
        w.digests.clear();
        for (std::size_t i = 0; i < count; ++i) {
            const SizedFile& file = files_[run.begin + i];
            Blake3Hasher hasher;
            if (w.reader.hash_first_part(relative(file.path), file.stamp(), kFirstPartBytes, hasher)) {
                const Digest digest = hasher.digest();
                w.digests.push_back({digest, static_cast<std::uint32_t>(i)});
                if (whole_in_first_part) {
                    w.content[i] = digest;
                } else {
                    w.continued[i] = hasher;
                }
            }
            count_hashed();
        }
        w.found.clear();
        for (const auto& bucket : shared_digest_buckets(w.digests)) {
            if (whole_in_first_part) {
                record_group(w, run_index, bucket, w.content[bucket.front()]);
                continue;
            }
            std::vector<DigestOf> full;
            for (const std::uint32_t member : bucket) {
                if (stopped()) return false;
                const SizedFile& file = files_[run.begin + member];
                Blake3Hasher& hasher = w.continued[member];
                ++full_stage_files_;
                if (w.reader.hash_rest(relative(file.path), kFirstPartBytes, file.stamp(), hasher)) {
                    w.content[member] = hasher.digest();
                    full.push_back({w.content[member], member});
                }
            }
            for (const auto& confirmed : shared_digest_buckets(full)) {
                record_group(w, run_index, confirmed, w.content[confirmed.front()]);
            }
        }
        std::lock_guard lock(kept_mutex_);
        for (FoundGroup& group : w.found) kept_.offer(std::move(group));
        return true;
    }

    void record_group(Worker& w, std::size_t run_index, const std::vector<std::uint32_t>& members,
                      const Digest& digest) {
        const SizeRun& run = runs_[run_index];
        FoundGroup& group = w.found.emplace_back();
        group.bytes_each = run.size;
        group.digest = digest;
        group.run = run_index;
        group.index = w.found.size() - 1;
        group.members.reserve(members.size());
        for (const std::uint32_t member : members) group.members.push_back(static_cast<std::uint32_t>(run.begin + member));
    }

    DuplicateGroup to_group(const FoundGroup& found) const {
        std::vector<std::uint32_t> members = found.members;
        std::sort(members.begin(), members.end(), [&](std::uint32_t a, std::uint32_t b) {
            return path_less_by_components(paths_.view(files_[a].path), paths_.view(files_[b].path));
        });
        DuplicateGroup group;
        group.bytes_each = found.bytes_each;
        group.digest = found.digest;
        group.paths.reserve(members.size());
        group.stamps.reserve(members.size());
        for (const std::uint32_t member : members) {
            group.paths.emplace_back(dw::fs::NativeString(paths_.view(files_[member].path)));
            group.stamps.push_back(files_[member].stamp());
        }
        return group;
    }

    // The reader opens files by their path below the root.
    const dw::fs::NativeChar* relative(std::size_t path) const { return paths_.c_str(path) + root_prefix_; }

    const std::filesystem::path& root_;
    std::size_t root_prefix_ = 0;
    const std::atomic<bool>& stop_;
    const DuplicateProgressCallback& progress_;
    PathStore paths_;
    std::vector<SizedFile> files_;
    std::vector<SizeRun> runs_;
    std::vector<std::size_t> order_;  // positions in runs_, in the order workers take them
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> cancelled_{false};
    std::vector<std::unique_ptr<Worker>> workers_;
    std::uint64_t scanned_ = 0;
    std::mutex progress_mutex_;
    std::uint64_t hashed_ = 0;
    std::uint64_t total_to_hash_ = 0;
    ReadSome read_some_;
    std::optional<ContentReader> first_reader_;  // the root's first opening, handed to worker 0
    std::atomic<std::uint64_t> full_stage_files_{0};
    std::mutex kept_mutex_;
    MostWasteful kept_;
};

}  // namespace

dw::Expected<DuplicateReport, dw::TaskError> find_duplicates(const std::filesystem::path& root,
                                                             const std::atomic<bool>& stop,
                                                             const DuplicateProgressCallback& progress,
                                                             DuplicateSearchCounters& counters, ReadSome read_some) {
    auto reader = ContentReader::open(root, read_some);
    if (!reader) return dw::fail(dw::TaskError::io(dw::fs::path_to_text(root) + ": " + reader.error()));
    dw::Expected<DuplicateReport, dw::TaskError> result = dw::fail(dw::TaskError::cancelled());
    {
        DuplicateSearch search(root, stop, progress, std::move(*reader), read_some);
        const bool completed = search.walk() && search.compare_contents();
        search.count(counters);
        if (completed) result = search.finish();
    }
    // The search's lists of a million files are gone; give their pages back rather than keep
    // them for as long as the program runs.
    hand_back_free_memory();
    return result;
}

dw::Expected<DuplicateReport, dw::TaskError> find_duplicates(const std::filesystem::path& root,
                                                             const std::atomic<bool>& stop,
                                                             const DuplicateProgressCallback& progress) {
    DuplicateSearchCounters ignored;
    return find_duplicates(root, stop, progress, ignored);
}

}  // namespace dw::engine
