#include "fs/walk.hpp"

#include "fs/system_folders.hpp"

namespace dw::fs {

bool walk_tree(const std::filesystem::path& root, WalkOrder order, WalkVisitor visit, WalkPrune prune) {
    // The root is opened by the same text its items are reported under.
    const NativeString start(SystemWalk::trim_root(root.native()));
    TreeWalkCore<SystemWalk> walker;
    return walker.run(SystemWalk::kFromPath, start, start, order, prune,
                      [&](const WalkItem& item, SystemWalk::RawFolder) { return visit(item); });
}

}  // namespace dw::fs
