/*
 * Turns a scan report's JSON into a CleanPlan without touching the disk. An array "categories"
 * makes a junk plan; otherwise "files" or "groups" beside a non-empty "root" picks the large-files
 * or duplicates plan. Each builder refuses the whole report at the first malformed entry. Every
 * planned path is then checked as text and, when there is a root, for lying inside it, while the
 * sizes are summed.
 */
#include "shell/cli/clean_plan.hpp"

#include "fs/path_text.hpp"

namespace dw::cli {
namespace stdfs = std::filesystem;
namespace {

// Refusals have is_usage false, so run_clean exits with a failure rather than a usage status.
PlanError refusal(std::string text) {
    return PlanError{std::move(text), false};
}

// Returns a pointer into `object`, or null when the key is absent; the pointer is valid only while
// `object` lives.
const Json* member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> text_of(const Json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// A missing, non-integer or negative size counts as 0; for example "bytes": -3 and 1.5 both give
// 0.
std::uint64_t size_of(const Json* value) {
    return value && value->is_number_integer() && value->get<std::int64_t>() >= 0 ? value->get<std::uint64_t>() : 0;
}

Expected<CleanPlan, PlanError> junk_plan(const Json& categories) {
    CleanPlan plan;
    plan.scope = "junk";
    for (const auto& category : categories) {
        if (!category.is_object()) return fail(refusal("not a scan report: a category is not an object"));
        const Json* selected = member(category, "defaultSelected");
        // A category not selected by default is skipped whole, without its entries being checked.
        // A missing or non-boolean flag counts as not selected.
        if (!selected || !selected->is_boolean() || !selected->get<bool>()) continue;
        const Json* entries = member(category, "entries");
        if (!entries || !entries->is_array()) return fail(refusal("not a scan report: a category has no entries"));
        for (const auto& entry : *entries) {
            auto path = entry.is_object() ? text_of(member(entry, "path")) : std::nullopt;
            if (!path) return fail(refusal("not a scan report: an entry has no path"));
            plan.items.push_back({*path, size_of(member(entry, "bytes"))});
        }
    }
    return plan;
}

Expected<CleanPlan, PlanError> large_files_plan(const Json& files, std::string root) {
    CleanPlan plan;
    plan.scope = "largeFiles";
    plan.root = std::move(root);
    for (const auto& file : files) {
        auto path = file.is_object() ? text_of(member(file, "path")) : std::nullopt;
        if (!path) return fail(refusal("not a scan report: a file has no path"));
        plan.items.push_back({*path, size_of(member(file, "bytes"))});
    }
    return plan;
}

Expected<CleanPlan, PlanError> duplicates_plan(const Json& groups, std::string root, std::optional<KeepRule> keep) {
    // Checked before any group, so even a report with no groups needs --keep.
    if (!keep) return fail(PlanError{"a duplicate report needs --keep first or --keep last", true});
    CleanPlan plan;
    plan.scope = "duplicates";
    plan.root = std::move(root);
    for (const auto& group : groups) {
        const Json* paths = group.is_object() ? member(group, "paths") : nullptr;
        if (!paths || !paths->is_array() || paths->size() < 2)
            return fail(refusal("not a scan report: a duplicate set has fewer than two paths"));
        const std::uint64_t each = size_of(member(group, "bytesEach"));
        // For example, three paths with --keep last give kept 2, and paths 0 and 1 are planned at
        // bytesEach each.
        const std::size_t kept = *keep == KeepRule::First ? 0 : paths->size() - 1;
        for (std::size_t i = 0; i < paths->size(); ++i) {
            auto path = text_of(&(*paths)[i]);
            if (!path) return fail(refusal("not a scan report: a path is not text"));
            if (i != kept) plan.items.push_back({*path, each});
        }
    }
    return plan;
}

}  // namespace

std::optional<KeepRule> parse_keep_rule(std::string_view text) {
    if (text == "first") return KeepRule::First;
    if (text == "last") return KeepRule::Last;
    return std::nullopt;
}

// The check is purely lexical: no link is followed and components are compared as written. With
// folder "/a/b", "/a/b/c" is inside. "/a/bc" is not, because "bc" differs from "b", and neither
// "/a/b" nor "/a/b/." counts.
bool lies_inside(const stdfs::path& path, const stdfs::path& folder) {
    const stdfs::path p = path.lexically_normal();
    stdfs::path f = folder.lexically_normal();
    if (!p.is_absolute() || !f.is_absolute()) return false;
    // A root such as "/" has no relative part and stays whole.
    if (f.has_relative_path() && !f.has_filename()) f = f.parent_path();  // "/a/b/" as "/a/b"
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (pi == p.end() || *pi != *fi) return false;
    }
    // Strictly inside: something left, and not only an empty last component ("/a/b/").
    for (; pi != p.end(); ++pi)
        if (!pi->empty() && *pi != ".") return true;
    return false;
}

Expected<CleanPlan, PlanError> plan_from_report(const Json& report, std::optional<KeepRule> keep) {
    if (!report.is_object()) return fail(refusal("not a scan report: expected a JSON object"));
    // The fallback error when there is neither a categories array nor a files or groups array.
    Expected<CleanPlan, PlanError> plan = fail(refusal("not a scan report: no categories, files or groups"));
    if (const Json* categories = member(report, "categories"); categories && categories->is_array()) {
        plan = junk_plan(*categories);
    } else {
        auto root = text_of(member(report, "root"));
        const Json* files = member(report, "files");
        const Json* groups = member(report, "groups");
        // Files or groups of any type need a non-empty root, which also makes dereferencing root
        // below safe.
        if ((files || groups) && (!root || root->empty()))
            return fail(refusal("not a scan report: it names no folder"));
        if (files && files->is_array())
            plan = large_files_plan(*files, *root);
        else if (groups && groups->is_array())
            plan = duplicates_plan(*groups, *root, keep);
    }
    if (!plan) return plan;
    for (const auto& item : plan->items) {
        if (auto refused = dw::fs::path_text_refusal(item.path)) return fail(refusal(std::move(*refused)));
        // Junk plans have no root, so their paths skip this check; a single outside path refuses
        // the whole report.
        if (!plan->root.empty() && !lies_inside(dw::fs::path_from_text(item.path), dw::fs::path_from_text(plan->root)))
            return fail(refusal("the report lists a path outside the folder it was made for: " + item.path));
        plan->total_bytes += item.bytes;
    }
    return plan;
}

}  // namespace dw::cli
