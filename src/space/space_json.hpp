// The Space Map as the page receives it: nodes as JSON arrays (folder, file, "smaller items"),
// with their marks, and the scan's report.
//
//   MarkRules          what the marks are decided from, gathered when a reply is built
//   mark_of_folder     0, or 1 when the folder is a junk location or inside one
//   folder_node_json   a folder cut to a budget, as one Node
//   space_report_json  the reply of scan_space
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "bridge/json.hpp"
#include "fs/entry.hpp"
#include "space/held_map.hpp"
#include "space/space_cut.hpp"

namespace dw::space {

enum Mark : int { kNoMark = 0, kJunkMark = 1, kExtraCopyMark = 2 };

struct MarkRules {
    std::vector<fs::NativeString> junk_locations;          // canonical
    std::unordered_set<fs::NativeString> extra_copies;  // full paths of the copies past each set's first
};

int mark_of_folder(fs::NativeView path, const MarkRules& rules);

// `name` is what the node is called ("" makes it the last component of `folder_path`).
Json folder_node_json(const SpaceTree& tree, const TreeCut& cut, NodeId folder, const fs::NativeString& folder_path,
                      const std::string& name, const MarkRules& rules);

// The root's name: its last component, or the whole root for a file system's or volume's root.
std::string root_name(const std::filesystem::path& root);

Json space_report_json(const HeldMap& map, std::uint64_t budget, const MarkRules& rules);

}  // namespace dw::space
