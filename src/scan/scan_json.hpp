// The scans' reports and progress as the page receives them, each record's keys in their fixed
// order.
#pragma once

#include "bridge/json.hpp"
#include "duplicates/duplicate_report.hpp"
#include "scan/junk_scan.hpp"
#include "scan/large_files.hpp"

namespace dw {

Json junk_report_to_json(const scan::JunkReport& report);
Json large_files_report_to_json(const scan::LargeFilesReport& report);
Json duplicate_report_to_json(const engine::DuplicateReport& report);
Json duplicate_progress_to_json(const engine::DuplicateProgress& progress);

}  // namespace dw
