// The maker's site pages the page may open, and the folder scans start from by default.
//
//   site_page_address    the full address of an allowed page, or "Unknown page."
//   register_site_commands   open_site_page, default_scan_root and support_address
#pragma once

#include <string>
#include <string_view>

#include "bridge/command_bridge.hpp"
#include "common/result.hpp"
#include "platform/environment.hpp"

namespace dw {

// The built-in base address of the maker's site (a build setting).
std::string_view built_in_site_url();

// The address users may write to for help (a build setting); empty when the build names none.
std::string_view built_in_support_address();

// Base (the environment's DUSTWICK_SITE_URL when set and not empty, else `built_in`) followed
// by `path`, for the four allowed paths only.
Expected<std::string, std::string> site_page_address(std::string_view path, const Environment& env,
                                                     std::string_view built_in);

void register_site_commands(CommandBridge& bridge);

}  // namespace dw
