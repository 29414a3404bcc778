// The root of a folder scan: checking the folder the user chose (used by the large-files scan
// and the duplicate finder).
#pragma once

#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace dw::scan {

// The canonical form of an existing folder (links followed). Fails with the text followed by
// " is not a folder" when it names no folder, with the system's text when it cannot be made
// canonical, and without looking when the text holds a NUL character.
dw::Expected<std::filesystem::path, std::string> validate_scan_root(const std::string& root_text);

}  // namespace dw::scan
