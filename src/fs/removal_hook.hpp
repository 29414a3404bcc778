// The removal of a folder with a hook at the moment each folder beneath it is about to be
// opened: what the tests use to change the tree just then, as another program could.
#pragma once

#include <filesystem>

#include "fs/function_ref.hpp"
#include "fs/removal.hpp"
#include "fs/walk.hpp"

namespace dw::fs {

// remove_tree_permanently, calling `before_descend` with each folder (the root included) just
// before it is opened.
RemovalOutcome remove_tree_watched(const std::filesystem::path& path, FunctionRef<void(const WalkItem&)> before_descend);

}  // namespace dw::fs
