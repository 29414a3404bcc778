#include "duplicates/find_duplicates.hpp"

#include <algorithm>
#include <string>

#include "duplicates/content_reader.hpp"
#include "duplicates/digest_buckets.hpp"
#include "duplicates/group_order.hpp"
#include "duplicates/size_runs.hpp"
#include "fs/path_text.hpp"
#include "fs/walk.hpp"

namespace dw::engine {

namespace {

// Paths of the files the walk kept, back to back and NUL-terminated, so that a file costs no
// allocation of its own until it turns out to have a twin.
class PathStore {
public:
    std::size_t add(dw::fs::NativeView path) {
        const std::size_t at = text_.size();
        text_.append(path);
        text_.push_back(dw::fs::NativeChar{});
        return at;
    }
    const dw::fs::NativeChar* c_str(std::size_t at) const { return text_.data() + at; }
    dw::fs::NativeView view(std::size_t at) const { return dw::fs::NativeView(c_str(at)); }

private:
    dw::fs::NativeString text_;
};

class DuplicateSearch {
public:
    DuplicateSearch(const std::filesystem::path& root, const std::atomic<bool>& stop,
                    const DuplicateProgressCallback& progress, ContentReader reader)
        : root_(root), stop_(stop), progress_(progress), reader_(std::move(reader)) {
        // Items below the root start with the root's text and a separator.
        root_prefix_ = root.native().size();
        if (root_prefix_ > 0 && root.native().back() != '/' &&
            root.native().back() != std::filesystem::path::preferred_separator) {
            ++root_prefix_;
        }
    }

    bool walk() {
        return dw::fs::walk_tree(root_, dw::fs::WalkOrder::ParentsFirst, [&](const dw::fs::WalkItem& item) {
            if (stopped()) return dw::fs::WalkControl::Stop;
            if (item.is_error() || item.kind != dw::fs::EntryKind::File) return dw::fs::WalkControl::Continue;
            if (item.size < kSmallestConsideredFile) return dw::fs::WalkControl::Continue;
            ++scanned_;
            if (scanned_ % kWalkProgressEvery == 0) report({DuplicatePhase::Walking, scanned_, 0, 0});
            files_.push_back({item.size, paths_.add(item.path)});
            return dw::fs::WalkControl::Continue;
        });
    }

    bool compare_contents() {
        const std::vector<SizeRun> runs = shared_size_runs(files_);
        for (const SizeRun& run : runs) total_to_hash_ += run.end - run.begin;
        for (const SizeRun& run : runs) {
            if (stopped()) return false;
            if (!compare_run(run)) return false;
        }
        return true;
    }

    void count(DuplicateSearchCounters& counters) const {
        counters.candidate_files = total_to_hash_;
        counters.full_stage_files = full_stage_files_;
        counters.bytes_read = reader_.total_bytes_read();
    }

    DuplicateReport finish() {
        order_by_waste(groups_, kMaxGroups);
        DuplicateReport report;
        report.root = root_;
        report.scanned_files = scanned_;
        for (const DuplicateGroup& group : groups_) report.wasted_bytes += group.waste();
        report.groups = std::move(groups_);
        return report;
    }

private:
    bool stopped() const { return stop_.load(std::memory_order_relaxed); }

    void report(const DuplicateProgress& progress) {
        if (progress_) progress_(progress);
    }

    bool compare_run(const SizeRun& run) {
        const std::uint64_t size = run.size;
        const std::size_t count = run.end - run.begin;
        const bool whole_in_first_part = size <= kFirstPartBytes;
        // Larger files keep their hasher after the first part, so the full stage goes on from
        // there instead of reading those bytes again.
        if (!whole_in_first_part && continued_.size() < count) continued_.resize(count);
        digests_.clear();
        for (std::size_t i = 0; i < count; ++i) {
            Blake3Hasher hasher;
            if (reader_.hash_first_part(relative(files_[run.begin + i].path), size, kFirstPartBytes, hasher)) {
                digests_.push_back({hasher.digest(), static_cast<std::uint32_t>(i)});
                if (!whole_in_first_part) continued_[i] = hasher;
            }
            ++hashed_;
            if (hashed_ % kHashProgressEvery == 0) {
                report({DuplicatePhase::Hashing, scanned_, hashed_, total_to_hash_});
            }
        }
        for (const auto& bucket : shared_digest_buckets(digests_)) {
            if (whole_in_first_part) {
                record_group(run, size, bucket);
                continue;
            }
            std::vector<DigestOf> full;
            for (const std::uint32_t member : bucket) {
                if (stopped()) return false;
                Blake3Hasher& hasher = continued_[member];
                ++full_stage_files_;
                if (reader_.hash_rest(relative(files_[run.begin + member].path), kFirstPartBytes, size, hasher)) {
                    full.push_back({hasher.digest(), member});
                }
            }
            for (const auto& confirmed : shared_digest_buckets(full)) record_group(run, size, confirmed);
        }
        return true;
    }

    void record_group(const SizeRun& run, std::uint64_t size, const std::vector<std::uint32_t>& members) {
        std::vector<dw::fs::NativeView> views;
        views.reserve(members.size());
        for (const std::uint32_t member : members) views.push_back(paths_.view(files_[run.begin + member].path));
        std::sort(views.begin(), views.end(), path_less_by_components);
        DuplicateGroup group;
        group.bytes_each = size;
        group.paths.reserve(views.size());
        for (const auto view : views) group.paths.emplace_back(dw::fs::NativeString(view));
        groups_.push_back(std::move(group));
    }

    // The reader opens files by their path below the root.
    const dw::fs::NativeChar* relative(std::size_t path) const { return paths_.c_str(path) + root_prefix_; }

    const std::filesystem::path& root_;
    std::size_t root_prefix_ = 0;
    const std::atomic<bool>& stop_;
    const DuplicateProgressCallback& progress_;
    PathStore paths_;
    std::vector<SizedFile> files_;
    std::uint64_t scanned_ = 0;
    std::uint64_t hashed_ = 0;
    std::uint64_t total_to_hash_ = 0;
    std::uint64_t full_stage_files_ = 0;
    ContentReader reader_;
    std::vector<DigestOf> digests_;
    std::vector<Blake3Hasher> continued_;
    std::vector<DuplicateGroup> groups_;
};

}  // namespace

dw::Expected<DuplicateReport, dw::TaskError> find_duplicates(const std::filesystem::path& root,
                                                             const std::atomic<bool>& stop,
                                                             const DuplicateProgressCallback& progress,
                                                             DuplicateSearchCounters& counters, ReadSome read_some) {
    auto reader = ContentReader::open(root, read_some);
    if (!reader) return dw::fail(dw::TaskError::io(dw::fs::path_to_text(root) + ": " + reader.error()));
    DuplicateSearch search(root, stop, progress, std::move(*reader));
    const bool completed = search.walk() && search.compare_contents();
    search.count(counters);
    if (!completed) return dw::fail(dw::TaskError::cancelled());
    return search.finish();
}

dw::Expected<DuplicateReport, dw::TaskError> find_duplicates(const std::filesystem::path& root,
                                                             const std::atomic<bool>& stop,
                                                             const DuplicateProgressCallback& progress) {
    DuplicateSearchCounters ignored;
    return find_duplicates(root, stop, progress, ignored);
}

}  // namespace dw::engine
