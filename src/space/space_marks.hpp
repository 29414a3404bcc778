// Gathering what the marks of a Space Map reply are decided from, when the reply is built: the
// junk table's locations on this machine, and the extra copies of the duplicate report held for
// the map's root (a report of the same root, of a folder above it or of one inside it).
#pragma once

#include <filesystem>

#include "space/space_json.hpp"

namespace dw {
struct AppState;
struct Services;
}  // namespace dw

namespace dw::space {

MarkRules gather_marks(const AppState& state, const Services& services, const std::filesystem::path& map_root);

}  // namespace dw::space
