// The folders each clean scope may remove things from, looked up afresh at every clean.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace dw {

struct AppState;
struct Services;

// "junk", "apps", "duplicates", "largeFiles" or "spaceMap" (exact); "invalid scope" for anything else.
Expected<std::vector<std::filesystem::path>, std::string> scope_roots(std::string_view scope, const AppState& state,
                                                                      const Services& services);

}  // namespace dw
