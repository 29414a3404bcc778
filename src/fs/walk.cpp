#include "fs/walk.hpp"

#include "fs/walk_folders.hpp"

namespace dw::fs {

bool walk_tree(const std::filesystem::path& root, WalkOrder order, WalkVisitor visit, WalkPrune prune) {
    // The root is opened by the same text its items are reported under.
    const NativeString start(WalkFolders::trim_root(root.native()));
    TreeWalker walker;
    return walker.run(WalkFolders::kFromPath, start, start, order, prune,
                      [&](const WalkItem& item, WalkFolders::RawFolder) { return visit(item); });
}

}  // namespace dw::fs
