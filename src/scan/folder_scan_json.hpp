// The folder scans' reports and progress as the page receives them.
#pragma once

#include "bridge/json.hpp"
#include "duplicates/duplicate_report.hpp"
#include "scan/large_files.hpp"

namespace dw {

Json large_files_report_to_json(const scan::LargeFilesReport& report);
Json duplicate_report_to_json(const engine::DuplicateReport& report);
Json duplicate_progress_to_json(const engine::DuplicateProgress& progress);

}  // namespace dw
