/*
 * Checks the root typed by the user: it refuses text rejected by path_text_refusal, then anything
 * that is not an existing folder, and returns the canonical path.
 */
#include "scan/scan_root.hpp"

#include "fs/path_query.hpp"
#include "fs/path_text.hpp"

namespace dw::scan {

dw::Expected<std::filesystem::path, std::string> validate_scan_root(const std::string& root_text) {
    if (auto refusal = dw::fs::path_text_refusal(root_text)) return dw::fail(std::move(*refusal));
    const std::filesystem::path root = dw::fs::path_from_text(root_text);
    if (!dw::fs::is_existing_directory(root)) return dw::fail(root_text + " is not a folder");
    return dw::fs::canonical_path(root);
}

}  // namespace dw::scan
