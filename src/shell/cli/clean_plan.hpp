// What a clean will remove, read from a scan's report: the rules, without touching the disk.
//
//   KeepRule         which copy of each duplicate set stays ("first", "last")
//   CleanPlan        the clean command's scope, the folder the report was made for, the paths
//                    and the bytes they hold
//   plan_from_report the paths a report offers (a junk report: its categories selected by
//                    default), refused whole when a path lies outside the report's folder
//   lies_inside      a path strictly inside a folder, component by component, as written
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/json.hpp"
#include "common/result.hpp"

namespace dw::cli {

enum class KeepRule { First, Last };

std::optional<KeepRule> parse_keep_rule(std::string_view text);

struct PlannedItem {
    std::string path;
    std::uint64_t bytes = 0;
};

struct CleanPlan {
    std::string scope;  // the clean command's: "junk", "largeFiles" or "duplicates"
    std::string root;   // empty for junk: its folders come from the system's table
    std::vector<PlannedItem> items;
    std::uint64_t total_bytes = 0;
};

// Usage errors (a duplicate report without a keep rule) and refusals are both one text; the
// caller tells them apart by `is_usage`.
struct PlanError {
    std::string text;
    bool is_usage = false;
};

Expected<CleanPlan, PlanError> plan_from_report(const Json& report, std::optional<KeepRule> keep);

bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace dw::cli
