/*
 * Decodes duplicate sets from the page, reports which merge methods each set allows, and runs the
 * merge that makes each copy share the kept file's storage. merge_methods and run_merge both
 * resolve the search roots once, then pass every kept and copy path through in_scope before the
 * file system layer reads or opens it. run_merge first records the free space of each file system
 * holding a kept file, then merges set by set and copy by copy, checking the stop flag before each
 * one. At the end SpaceMeter adds the before and after readings into the summary, and the
 * *_to_json functions turn results into camelCase JSON fields.
 */
#include "clean/merge_files.hpp"

#include <map>

#include "clean/clean_rules.hpp"
#include "fs/path_query.hpp"
#include "fs/path_text.hpp"

namespace dw {
namespace stdfs = std::filesystem;
namespace {

// Caps only the list of failures: failed_count and changed_count keep counting past it, so a large
// run can report more failures than the list holds.
constexpr std::size_t kFailuresKept = 200;

// Roots that cannot be resolved are dropped without a word, which only narrows the scope.
// Resolving them matters because in_scope tests canonical paths, so both sides of the comparison
// must be canonical.
std::vector<stdfs::path> canonical_roots(const std::vector<stdfs::path>& roots) {
    std::vector<stdfs::path> out;
    for (const auto& r : roots)
        if (auto c = dw::fs::canonical_path(r)) out.push_back(*c);
    return out;
}

// The path as the merge may open it, or why not: it must be its own canonical form (a path that
// resolves elsewhere came through a link) and lie strictly inside a root.
Expected<stdfs::path, std::string> in_scope(const stdfs::path& path, const std::vector<stdfs::path>& roots) {
    // A path that cannot be resolved at all reports the file system's reason, ahead of either
    // scope refusal.
    auto canonical = dw::fs::canonical_path(path);
    if (!canonical) return fail(canonical.error());
    std::error_code ec;
    // For example /r/./a normalises to /r/a and, with no link on the way, resolves to /r/a too, so
    // it passes. /r/link/a, where link points to /s, resolves to /s/a, differs from its own
    // spelling and is refused as reached through a link.
    if (*canonical != stdfs::absolute(path, ec).lexically_normal()) return fail(std::string(kThroughLink));
    // Strictly inside: a path equal to a root is refused unless another root contains it.
    if (!inside_any(*canonical, roots)) return fail(std::string(kOutsideSearch));
    return *canonical;
}

// The free space of each file system the merge touches, keyed by its device.
class SpaceMeter {
public:
    // Only the first kept file seen on a device is recorded, so `before` is measured once per file
    // system, before any merge starts. If the attributes or the free space cannot be read, the
    // volume is left out and adds nothing to the summary. settle runs before the reading here and
    // in finish, so both readings are taken the same way.
    void note(const stdfs::path& kept) {
        auto attributes = dw::fs::read_attributes(kept);
        if (!attributes || volumes_.contains(attributes->id.device)) return;
        dw::fs::settle(kept);
        if (auto free = dw::fs::free_space(kept)) volumes_[attributes->id.device] = {kept, *free};
    }
    void finish(MergeSummary& s) const {
        for (const auto& [device, volume] : volumes_) {
            dw::fs::settle(volume.path);
            // When the second reading fails, `before` is used, so that volume adds no gain instead
            // of a false change.
            const std::uint64_t after = dw::fs::free_space(volume.path).value_or(volume.before);
            s.free_before += volume.before;
            s.free_after += after;
            // Only increases count: with before 100 and after 90, the volume adds 90 to free_after
            // and nothing to gained_bytes.
            if (after > volume.before) s.gained_bytes += after - volume.before;
        }
    }

private:
    struct Volume {
        stdfs::path path;
        std::uint64_t before = 0;
    };
    std::map<std::uint64_t, Volume> volumes_;
};

}  // namespace

// Keys other than "kept" and "copies" are skipped. A value of the wrong type, or any path text
// that path_text_refusal rejects, ends decoding with that reason, so one bad copy refuses the
// whole set.
Expected<MergeSet, std::string> Decoder<MergeSet>::decode(const Json& v) {
    if (!v.is_object()) return fail(invalid_type(v, wanted));
    static constexpr std::string_view kFields[] = {"kept", "copies"};
    FieldReader fields({std::begin(kFields), std::end(kFields)});
    MergeSet set;
    for (const auto& [key, value] : v.items()) {
        auto index = fields.take(key);
        if (!index) continue;
        if (*index == 0) {
            auto text = Decoder<std::string>::decode(value);
            if (!text) return fail("kept: " + text.error());
            if (auto refusal = dw::fs::path_text_refusal(*text)) return fail(std::move(*refusal));
            set.kept = dw::fs::path_from_text(*text);
        } else {
            auto texts = Decoder<std::vector<std::string>>::decode(value);
            if (!texts) return fail("copies: " + texts.error());
            for (const auto& t : *texts) {
                if (auto refusal = dw::fs::path_text_refusal(t)) return fail(std::move(*refusal));
                set.copies.push_back(dw::fs::path_from_text(t));
            }
        }
    }
    // Checked after the loop, so an absent "kept" or "copies" is reported only when every present
    // field has decoded.
    if (auto missing = fields.first_missing()) return fail(*missing);
    return set;
}

// The match is exact and case-sensitive: "SharedBlocks" or "" gives nullopt.
std::optional<dw::fs::MergeMethod> parse_merge_method(std::string_view text) {
    if (text == "sharedBlocks") return dw::fs::MergeMethod::SharedBlocks;
    if (text == "hardLinks") return dw::fs::MergeMethod::HardLinks;
    return std::nullopt;
}

std::string_view merge_method_name(dw::fs::MergeMethod method) {
    // Every value other than SharedBlocks is named "hardLinks".
    return method == dw::fs::MergeMethod::SharedBlocks ? "sharedBlocks" : "hardLinks";
}

std::vector<SetMethods> merge_methods(const std::vector<MergeSet>& sets, const std::vector<stdfs::path>& roots) {
    const auto resolved_roots = canonical_roots(roots);
    std::vector<SetMethods> out;
    for (const auto& set : sets) {
        SetMethods m;
        // Both methods start allowed only when there is a copy. Each copy can then only take a
        // method away, so the result is the intersection over all copies.
        m.shared_blocks = m.hard_links = !set.copies.empty();
        if (set.copies.empty()) m.reason = "no copies";
        auto kept = in_scope(set.kept, resolved_roots);
        if (!kept) {
            // A kept path out of scope overrides the "no copies" reason, and the copy loop below
            // breaks before reading anything.
            m = {false, false, kept.error()};
        }
        for (const auto& copy : set.copies) {
            if (!kept) break;
            auto c = in_scope(copy, resolved_roots);
            if (!c) {
                m = {false, false, c.error()};
                break;
            }
            auto facts = dw::fs::read_merge_facts(*kept, *c);
            if (!facts) {
                m = {false, false, facts.error()};
                break;
            }
            const auto s = dw::fs::methods_for(*facts);
            // A copy that allows only hard links turns shared_blocks off but leaves the reason
            // empty. The reason is filled only once neither method is left, and the loop stops
            // there, so later copies are not read.
            m.shared_blocks = m.shared_blocks && s.shared_blocks;
            m.hard_links = m.hard_links && s.hard_links;
            if (!m.shared_blocks && !m.hard_links) {
                m.reason = s.reason.empty() ? std::string(dw::fs::kReasonNoMethod) : s.reason;
                break;
            }
        }
        out.push_back(std::move(m));
    }
    return out;
}

MergeSummary run_merge(const std::vector<MergeSet>& sets, dw::fs::MergeMethod method,
                       const std::vector<stdfs::path>& roots, const std::atomic<bool>& stop,
                       const MergeProgress& progress) {
    const auto resolved_roots = canonical_roots(roots);
    MergeSummary s;
    std::uint64_t total = 0;
    for (const auto& set : sets) total += set.copies.size();
    std::uint64_t done = 0;
    // Changed copies go through this too, so the list mixes changed and failed copies in the order
    // they were met.
    auto note_failure = [&](const stdfs::path& path, std::string error) {
        if (s.failures.size() < kFailuresKept) s.failures.push_back({dw::fs::path_to_text(path), std::move(error)});
    };

    SpaceMeter meter;
    for (const auto& set : sets) {
        // A kept path out of scope is simply not metered; the main loop reports it again for each
        // of its copies.
        if (auto kept = in_scope(set.kept, resolved_roots)) meter.note(*kept);
    }
    for (const auto& set : sets) {
        if (stop.load()) break;
        auto kept = in_scope(set.kept, resolved_roots);
        auto source =
            kept ? dw::fs::MergeSource::open(*kept) : Expected<dw::fs::MergeSource, std::string>(fail(kept.error()));
        for (const auto& copy : set.copies) {
            if (stop.load()) break;
            // `done` counts every copy reached, failed ones included, so progress ends at `total`
            // unless a stop cuts the run short.
            ++done;
            auto c = in_scope(copy, resolved_roots);
            if (!source || !c) {
                ++s.failed_count;
                note_failure(copy, !source ? "the kept file: " + source.error() : c.error());
            } else {
                // The stop flag goes into the merge itself, so a long copy can end between ranges.
                auto out = source->merge(*c, method, stop);
                s.shared_bytes += out.shared_bytes;
                switch (out.status) {
                    case dw::fs::MergeStatus::Merged:
                        ++s.merged_count;
                        break;
                    case dw::fs::MergeStatus::Changed:
                        ++s.changed_count;
                        note_failure(copy, std::move(out.error));
                        break;
                    case dw::fs::MergeStatus::Failed:
                        ++s.failed_count;
                        note_failure(copy, std::move(out.error));
                        break;
                }
            }
            if (progress) progress(done, total);
        }
    }
    // Read again after the loops, so a stop raised during the last copy still reports as stopped.
    s.stopped = stop.load();
    // Runs after every merge, so the `after` readings include all of them.
    meter.finish(s);
    return s;
}

Json set_methods_to_json(const std::vector<SetMethods>& methods) {
    Json out = Json::array();
    for (const auto& m : methods) {
        Json j = Json::object();
        j["sharedBlocks"] = m.shared_blocks;
        j["hardLinks"] = m.hard_links;
        j["reason"] = m.reason;
        out.push_back(std::move(j));
    }
    return out;
}

Json merge_summary_to_json(const MergeSummary& s, dw::fs::MergeMethod method) {
    Json j = Json::object();
    j["method"] = std::string(merge_method_name(method));
    j["mergedCount"] = s.merged_count;
    j["changedCount"] = s.changed_count;
    j["failedCount"] = s.failed_count;
    j["sharedBytes"] = s.shared_bytes;
    j["gainedBytes"] = s.gained_bytes;
    j["freeBefore"] = s.free_before;
    j["freeAfter"] = s.free_after;
    Json failures = Json::array();
    for (const auto& f : s.failures) failures.push_back(Json{{"path", f.path}, {"error", f.error}});
    j["failures"] = std::move(failures);
    j["stopped"] = s.stopped;
    return j;
}

}  // namespace dw
