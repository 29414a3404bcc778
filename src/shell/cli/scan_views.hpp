// The scans' replies as a person reads them: an aligned table and a one-line summary. Each
// takes the command's JSON reply as it is.
//
//   junk_view, large_files_view, duplicates_view
//   space_view        a Space Map reply: the largest entries, `depth` levels of folders down,
//                     `top` entries of each folder, with their share of the whole
//   keep_older_than   a large-files reply with only the files unchanged for at least `days`
//                     (and its total over them)
#pragma once

#include <cstdint>
#include <string>

#include "bridge/json.hpp"

namespace dw::cli {

std::string junk_view(const Json& reply);
std::string large_files_view(const Json& reply);
std::string duplicates_view(const Json& reply);
std::string space_view(const Json& reply, std::uint64_t depth, std::uint64_t top);

Json keep_older_than(Json reply, std::uint64_t days);

}  // namespace dw::cli
